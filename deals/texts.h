// Texts about refused deal sets and keys, byte for byte: the console shows them in message boxes, the
// unattended match runner prints them in the terminal.
#pragma once

inline constexpr char kTextKeyZero[] = "请输入非零密钥！";
inline constexpr char kTextKeysOpenFailed[] = "打开 cards.keys 文件失败，请检查文件路径后重新载入！";
inline constexpr char kTextWrongKey[] = "密码错误，请重新载入程序并输入！";
// A deal that is not one whole pack.
inline constexpr char kTextBadDeal[] = "牌套中这一局的牌不是一副完整的牌，无法发牌！";
