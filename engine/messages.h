// Texts the engine link shows to the operator, byte for byte.
#pragma once

inline constexpr char kTextPipeFailed[] = "创建匿名管道失败!";
inline constexpr char kTextStartFailed[] = "创建子进程失败!";
inline constexpr char kTextWriteFailed[] = "写入数据失败!";
inline constexpr char kTextReadFailed[] = "CHAR2读取数据失败!";
inline constexpr char kTextEngineTimeout[] = "引擎超时，点击确认开始下一局。";
