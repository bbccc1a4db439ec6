// Texts the console shows to the operator, byte for byte, in one place.
#pragma once

#include "deals/texts.h"
#include "rules/texts.h"

// Referee
inline constexpr char kTextWestPlayTimeout[] = "玩家西超时错误";
inline constexpr char kTextPassError[] = "Pass Error";
inline constexpr char kTextBadEngineLead[] = "Error -1,牌型错误";
inline constexpr char kTextMatchOver[] = "游戏已经结束了";
inline constexpr char kTextDealScore[] = "局数：%d \nSCORE： %d";
// The pass label of a remote seat, beside the engine's "AI PASS".
inline constexpr char kTextRemotePass[] = "PASS";

// Questions with 确定 and 取消, asked before a step that an operator's slip would make costly. A remote
// seat's picked cards that the rules refuse, with the validation code in place of the %d.
inline constexpr char kTextAskFaultyPlay[] = "这手牌不合规则（Error %d）。仍然出牌？";
// A timeout booked from the menu: the seat's name and what it timed out on, as the menu item words them
// ("记录东家出牌超时？").
inline constexpr char kTextAskTimeout[] = "记录%s家%s超时？";
inline constexpr char kTextBidTimeout[] = "叫牌";
inline constexpr char kTextPlayTimeout[] = "出牌";
inline constexpr char kTextAskDropMatch[] = "放弃正在进行的比赛？";
// 出牌 with no card picked.
inline constexpr char kTextPickCards[] = "请先选牌再按出牌；不出牌请按 PASS。";

// The seats as the table names them, and the marks of the engine's seat and of the declarer.
inline constexpr const char* kTextSeatNames[] = {"西", "南", "东"};
inline constexpr char kTextEngineMark[] = "引擎：";
inline constexpr char kTextDeclarerMark[] = "地主";

// The options dialog's engine path at 确定: none given, or a file that cannot be run.
inline constexpr char kTextNoEnginePath[] = "请选择引擎程序，或输入它的路径。";
inline constexpr char kTextEngineNotRunnable[] = "无法运行这个引擎程序，请检查路径：";

// Deal sets
inline constexpr char kTextDealsGenerated[] = "生成牌套成功!";
inline constexpr char kTextKeysDecoded[] = "解密成功！";
// The console's own: deal numbers the nine-deal set cannot hold and a deal set that could not be written.
inline constexpr char kTextBadDealNumbers[] = "局数和总局数须满足 1 ≤ 局数 ≤ 总局数 ≤ 9，请重新设置！";
inline constexpr char kTextDealsNotWritten[] = "无法写入 cards.dat，牌套没有生成！";
