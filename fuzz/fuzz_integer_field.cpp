// The integer fields of the options and key dialogs: any text, as typed or dropped in, is either refused
// or read as the one 32-bit number it spells.
#include "ui/dialogs.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    int value = 0;
    if (!ReadInteger(text, &value))
        return 0;
    // The number read is the one a plain reading of the trimmed text gives.
    bool ok = false;
    const qlonglong plain = text.trimmed().toLongLong(&ok);
    if (!ok || plain != value)
        std::abort();
    return 0;
}
