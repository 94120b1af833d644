// Project and list files as the project manager and the main window read them: decoding, lines, slide-line
// fields and the rows made from them.
#include "FuzzSupport.h"
#include "platform/core/Errors.h"
#include "platform/core/TextCodec.h"
#include "projects/ProjectFile.h"
#include "show/SlideLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = TextCodec::SplitLines(TextCodec::Decode(FuzzSupport::Bytes(data, size)));
    try {
        const TProjectFileContent content = ParseProjectLines(lines, 3000);
        // What was read must be writable again as lines that read back the same.
        const QStringList again = ProjectFileLines(content.Rows, {});
        for (qsizetype i = 0; i < again.size(); ++i)
            if (RowFromSlideLine(again[i], QString(), 3000).Path != content.Rows[i].Path) std::abort();
    } catch (const EQuorvaneError&) {
        // A damaged file is reported; only a crash or a wrong round trip is a finding.
    }
    for (const QString& line : lines.mid(0, 64))
        for (int field = 0; field < 5; ++field) SetListLineField(line, field, ListLineField(line, field));
    return 0;
}
