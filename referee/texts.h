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

// Deal sets
inline constexpr char kTextDealsGenerated[] = "生成牌套成功!";
inline constexpr char kTextKeysDecoded[] = "解密成功！";
// The console's own: deal numbers the nine-deal set cannot hold and a deal set that could not be written.
inline constexpr char kTextBadDealNumbers[] = "局数和总局数须满足 1 ≤ 局数 ≤ 总局数 ≤ 9，请重新设置！";
inline constexpr char kTextDealsNotWritten[] = "无法写入 cards.dat，牌套没有生成！";
