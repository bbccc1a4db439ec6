// Texts the console shows to the operator, byte for byte, in one place.
#pragma once

// Referee
inline constexpr char kTextWestPlayTimeout[] = "玩家西超时错误";
inline constexpr char kTextAllBidZero[] = "三方都叫零分";
inline constexpr char kTextBadEngineBid[] = "叫分错误，没有叫分";
inline constexpr char kTextPassError[] = "Pass Error";
inline constexpr char kTextBadEngineLead[] = "Error -1,牌型错误";
inline constexpr char kTextMatchOver[] = "游戏已经结束了";
inline constexpr char kTextDealScore[] = "局数：%d \nSCORE： %d";
// "Error 0" with the validation code's digit in place of the 0.
inline constexpr char kTextValidationError[] = "Error 0";

// Deal sets
inline constexpr char kTextDealsGenerated[] = "生成牌套成功!";
inline constexpr char kTextKeyZero[] = "请输入非零密钥！";
inline constexpr char kTextKeysOpenFailed[] = "打开 cards.keys 文件失败，请检查文件路径后重新载入！";
inline constexpr char kTextWrongKey[] = "密码错误，请重新载入程序并输入！";
inline constexpr char kTextKeysDecoded[] = "解密成功！";
// The console's own: deal numbers the nine-deal set cannot hold, a deal set that could not be written,
// and a deal that is not one whole pack.
inline constexpr char kTextBadDealNumbers[] = "局数和总局数须满足 1 ≤ 局数 ≤ 总局数 ≤ 9，请重新设置！";
inline constexpr char kTextDealsNotWritten[] = "无法写入 cards.dat，牌套没有生成！";
inline constexpr char kTextBadDeal[] = "牌套中这一局的牌不是一副完整的牌，无法发牌！";
