// Generation of a random plain deal set into cards.dat.
#include "deals/dealset.h"
#include "referee/karvelondlg.h"
#include "referee/texts.h"

#include <ctime>

namespace {

constexpr int kDealPauseMs = 88;

} // namespace

void CKarvelonDlg::OnGenerateDeals() {
    // Seeded once with the time in seconds: two sets made within one second are the same.
    CDealRandom random(TimeSeed());
    int deals[kDealsPerSet][kPackSize];
    for (auto& deal : deals) {
        ShuffleDeal(random, deal);
        Pause(kDealPauseMs);
    }
    ShowMessage(WriteDealSet("cards.dat", deals) ? kTextDealsGenerated : kTextDealsNotWritten);
}

std::uint32_t CKarvelonDlg::TimeSeed() { return static_cast<std::uint32_t>(std::time(nullptr)); }
