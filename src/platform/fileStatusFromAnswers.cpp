// The status of a path from the answers of the Windows file queries, following links.
#include "platform/fileStatusFromAnswers.h"

std::uint32_t fileStatusFromAnswers(const char* path, AttributesAnswer attributes, OpenLinkTarget openTarget) {
    if (!attributes.succeeded) {
        return attributes.error;
    }
    if ((attributes.attributes & reparsePointAttribute) == 0) {
        return 0;
    }
    // The first answer was about the link itself; only opening what it points to says whether that exists.
    const OpenAnswer target = openTarget(path);
    return target.succeeded ? 0 : target.error;
}
