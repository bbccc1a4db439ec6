// Texts that report a refused bid or play and a void auction, byte for byte: the console shows them in
// message boxes, the unattended match runner writes them into its record, the viewer shows them.
#pragma once

#include <string>

// Three zero bids: the deal is void.
inline constexpr char kTextAllBidZero[] = "三方都叫零分";
// A bid reply whose digit is not 0..3.
inline constexpr char kTextBadEngineBid[] = "叫分错误，没有叫分";
// "Error 0" with the validation code's digit in place of the 0.
inline constexpr char kTextValidationError[] = "Error 0";
// The text of a refused play's validation code: "Error 3" for code 3.
inline std::string ValidationErrorText(int code) {
    std::string text = kTextValidationError;
    text.back() = static_cast<char>('0' + code);
    return text;
}
