// Feeds arbitrary bytes to the decoders of both notification databases' blobs.

#include "capture/KeyedArchive.h"
#include "capture/LegacyReader.h"
#include "capture/UsernotedReader.h"

#include <QDateTime>
#include <cstddef>
#include <cstdint>

// Each input goes through both blob decoders; their results are dropped, and only a decoded legacy
// record with neither title nor body stops the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Built once from a fixed instant, so every input decodes against the same time.
    static const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000);
    static const bc::LegacyReader::AppNames apps { { 1, QStringLiteral("com.example.Mail") } };
    // The same bytes are decoded under both screening modes.
    for (auto screening : { bc::KeyedArchive::Screening::Full, bc::KeyedArchive::Screening::WithoutEndings }) {
        const auto texts = bc::UsernotedReader::decodeBlob(bytes, screening);
        (void)texts;
    }
    const auto n = bc::LegacyReader::decode(bytes, 1, 1, apps, nullptr, now);
    // The trap turns a record without text into a crash that the fuzzer reports.
    if (n && n->title.isEmpty() && n->body.isEmpty())
        __builtin_trap(); // a record always carries text
    return 0;
}
