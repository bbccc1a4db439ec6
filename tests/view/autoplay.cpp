// Kept apart from the card rules' deal header: the sample engine has its own play to beat.
#include "autoplay.h"
#include "tools/sample-engine/strategy.h"

int AutoBid(const int* hand, int highBid) { return ChooseBid(hand, highBid); }

void AutoPlay(const int* hand, int lastType, int lastCount, int lastKey, bool lastByPartner,
              int opponentFewest, int partnerCards, int* play) {
    CPlayContext context;
    context.last.nType = lastType;
    context.last.nCount = lastCount;
    context.last.nKey = lastKey;
    context.bLastByPartner = lastByPartner;
    context.nOpponentFewest = opponentFewest;
    context.nPartnerCards = partnerCards;
    ChoosePlay(hand, context, play);
}
