// Any text within the manifest's size cap: the reader refuses it or gives one entry; nothing
// crashes, hangs or overflows the stack.
#include "update/UpdateCheck.h"
#include "update/UpdateManifest.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > std::size_t(manifestSizeLimit))
        return 0;
    const auto manifest = readUpdateManifest(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (manifest && !QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).contains("kelvedesigner"))
        std::abort();
    return 0;
}
