// Reading and generating the deal sets of a match.
#include "match/dealsource.h"

#include "deals/texts.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fstream>

void MakeDealSet(quint32 seed, int set, DealSetCodes& codes) {
    int deals[kDealsPerSet][kPackSize];
    // Seeds past 4294967295 wrap to 0.
    CDealRandom random(seed + static_cast<quint32>(set - 1));
    ShuffleDealSet(random, deals);
    std::copy(&deals[0][0], &deals[0][0] + codes.size(), codes.begin());
}

bool LoadDealSets(const CRunOptions& o, std::vector<DealSetCodes>& sets, std::string& error) {
    sets.clear();
    if (o.m_bHasSeed)
        return true;
    int deals[kDealsPerSet][kPackSize];

    const QString path = o.m_strDeals.isEmpty() ? o.m_strKeys : o.m_strDeals;
    const std::string where = path.toStdString();
    std::ifstream file;
    if (QFileInfo(path).isFile())
        file.open(QFile::encodeName(path).toStdString());
    // A plain file holds one set or several in a row, every one whole.
    if (o.m_strKeys.isEmpty()) {
        if (!file.is_open()) {
            error = where + ": the deal set cannot be opened";
            return false;
        }
        std::vector<DealSetCodes> read;
        const CDealSetsRead result = ReadPlainDealSets(file, read);
        if (result.m_nFault != kSetsRead) {
            error = where + ": " + DealSetsFaultText(result);
            return false;
        }
        sets = std::move(read);
        return true;
    }

    // Entries that no value filled stay -1, so a short file is refused like a damaged deal.
    std::fill(&deals[0][0], &deals[0][0] + kSetCodes, -1);
    if (o.m_nKey == 0) {
        error = std::string(kTextKeyZero) + " (--key)";
        return false;
    }
    if (!file.is_open()) {
        error = std::string(kTextKeysOpenFailed) + " (" + where + ")";
        return false;
    }
    if (!ReadKeyedDeals(file, static_cast<std::int32_t>(o.m_nKey), deals).m_bDecoded) {
        error = std::string(kTextWrongKey) + " (" + where + ")";
        return false;
    }
    for (int d = 0; d < kDealsPerSet; ++d)
        if (!IsDealValid(deals[d])) {
            error = std::string(kTextBadDeal) + " (" + where + ", deal " + std::to_string(d + 1) + ")";
            return false;
        }
    DealSetCodes& set = sets.emplace_back();
    std::copy(&deals[0][0], &deals[0][0] + set.size(), set.begin());
    return true;
}
