// Any bytes: the reader refuses them or gives a document that the writer takes back whole.
#include "files/SurveyFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const SurveyReadResult result = readSurveyBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    if (result.ok() != result.document.has_value())
        std::abort();
    if (result.ok()) {
        const std::string again = writeSurveyBytes(*result.document);
        if (!readSurveyBytes(again).ok())
            std::abort();
    }
    return 0;
}
