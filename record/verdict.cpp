// Writing and reading the sequential test's verdict line.
#include "record/verdict.h"
#include "record/record.h"
#include "record/textformat.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Gives false for a key that is missing, not a number or not finite; `out` is written either way,
// as 0 when the value is no number.
bool ReadNumber(const QJsonObject& o, const char* key, double& out) {
    const QJsonValue value = o.value(QLatin1String(key));
    out = value.toDouble();
    return value.isDouble() && std::isfinite(out);
}

} // namespace

// Whatever its spacing: an object with "verdict" and no "game". Only a line that names "verdict" near its
// start is worth parsing, since game lines open with "game".
bool IsVerdictLine(const std::string& line) {
    // A cheap test before any parsing: only the first 32 bytes are searched, and FormatVerdictLine
    // puts the key at byte 1.
    if (line.substr(0, 32).find("\"verdict\"") == std::string::npos)
        return false;
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(line));
    return json.isObject() && json.object().contains(QLatin1String("verdict")) &&
           !json.object().contains(QLatin1String("game"));
}

// Writes the keys in a fixed order and ends with "\n", since a reader takes a line only once its
// line end is there. ParseVerdictLine accepts the same keys in any order.
std::string FormatVerdictLine(const CRecordVerdict& v) {
    return "{\"verdict\":{\"test\":\"sprt\",\"a\":\"" + JsonEscape(v.m_strA) + "\",\"b\":\"" +
           JsonEscape(v.m_strB) + "\",\"delta\":" + JsonNumber(v.m_dDelta) +
           ",\"alpha\":" + JsonNumber(v.m_dAlpha) + ",\"beta\":" + JsonNumber(v.m_dBeta) +
           ",\"accepted\":\"" + (v.m_bH1 ? "H1" : "H0") + "\",\"deals\":" + std::to_string(v.m_nDeals) +
           ",\"mean\":" + JsonNumber(v.m_dMean) + ",\"variance\":" + JsonNumber(v.m_dVariance) + "}}\n";
}

bool ParseVerdictLine(const std::string& line, CRecordVerdict& v, std::string& why) {
    // `v` is reset and `why` is set before any check, so every early false carries the reason;
    // `why` is cleared only on success.
    v = CRecordVerdict{};
    why = "not a whole verdict of the sequential test";
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        !document.object().value(QLatin1String("verdict")).isObject())
        return false;
    const QJsonObject o = document.object().value(QLatin1String("verdict")).toObject();
    const QString accepted = o.value(QLatin1String("accepted")).toString();
    double deals = 0;
    // The first pass checks only types and the "sprt" and H0/H1 names. "deals" is read as a double
    // because Qt's JSON gives every number as one.
    if (o.value(QLatin1String("test")).toString() != QLatin1String("sprt") ||
        !o.value(QLatin1String("a")).isString() || !o.value(QLatin1String("b")).isString() ||
        !ReadNumber(o, "delta", v.m_dDelta) || !ReadNumber(o, "alpha", v.m_dAlpha) ||
        !ReadNumber(o, "beta", v.m_dBeta) || !ReadNumber(o, "deals", deals) ||
        !ReadNumber(o, "mean", v.m_dMean) || !ReadNumber(o, "variance", v.m_dVariance) ||
        (accepted != QLatin1String("H0") && accepted != QLatin1String("H1")))
        return false;
    v.m_strA = o.value(QLatin1String("a")).toString().toStdString();
    v.m_strB = o.value(QLatin1String("b")).toString().toStdString();
    v.m_bH1 = accepted == QLatin1String("H1");
    // Ranges: "deals" must be a whole 1..2147483647 so the int cast below is exact (0, 3.5 or 3e9
    // are refused). Delta must be above 0, alpha and beta strictly between 0 and 1, variance at
    // least 0, and both engine names non-empty.
    if (deals < 1 || deals > 2147483647.0 || deals != std::floor(deals) || v.m_dVariance < 0 ||
        !(v.m_dDelta > 0) || !(v.m_dAlpha > 0 && v.m_dAlpha < 1) || !(v.m_dBeta > 0 && v.m_dBeta < 1) ||
        v.m_strA.empty() || v.m_strB.empty())
        return false;
    v.m_nDeals = static_cast<int>(deals);
    why.clear();
    return true;
}
