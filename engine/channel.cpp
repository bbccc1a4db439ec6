// How an engine ended, in words.
#include "engine/channel.h"

std::string EngineEndText(const CEngineEnd& end) {
    switch (end.m_nHow) {
    case kEndExited:
        return "exited with code " + std::to_string(end.m_nValue);
    case kEndSignalled:
        return "killed by signal " + std::to_string(end.m_nValue);
    case kEndLinkLost:
        return "lost its connection";
    // Reached for kEndNotEnded and for any other int in m_nHow, so a running or never-started
    // engine gets an empty text.
    default:
        return {};
    }
}
