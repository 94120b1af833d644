// Decoding of "ANSI" text files: byte-order marks, UTF-8, the Windows-1252 fallback, lines and their
// encoding.
#include "platform/core/TextCodec.h"
#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/core/Errors.h"

// A byte-order mark picks UTF-8 or UTF-16 of either byte order and is not part of the text;
// without one, fully valid UTF-8 decodes as UTF-8, while any invalid or cut-off sequence makes the
// whole input decode as Windows-1252, so "\x80 5 \xE9" gives the euro sign and é.
TEST(TextCodec, Decode_BomThenUtf8Then1252) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"utf8 bom",
         QByteArray("\xEF\xBB\xBF"
                    "a\xC3\xA9"),
         QStringLiteral("aé")},
        {"utf16le bom",
         QByteArray("\xFF\xFE"
                    "a\0\xE9\0",
                    6),
         QStringLiteral("aé")},
        {"utf16be bom",
         QByteArray("\xFE\xFF"
                    "\0a\0\xE9",
                    6),
         QStringLiteral("aé")},
        {"valid utf8", QByteArray("\xE2\x82\xAC 5"), QStringLiteral("€ 5")},
        {"invalid utf8", QByteArray("\x80 5 \xE9"), QStringLiteral("€ 5 é")},
        {"truncated utf8", QByteArray("ok \xE2\x82"), QStringLiteral("ok \u00E2\u201A")},
        {"1252 holes", QByteArray("\x81\x8D\x8F\x90\x9D\x9F"),
         QStringLiteral("\u0081\u008D\u008F\u0090\u009D\u0178")},
        {"1252 quotes", QByteArray("\x93x\x94 \x85"), QStringLiteral("\u201Cx\u201D \u2026")},
        {"empty", QByteArray(), QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(TextCodec::Decode(c.bytes), c.expected) << c.name;
}

// CR LF, a lone LF and a lone CR each end a line; a final break adds no empty line, but an empty
// line before it is kept, so "a\n\n" gives "a" and "". Empty input gives no lines, not one empty
// line.
TEST(TextCodec, SplitLines_AnyLineBreakAndNoEmptyLastLine) {
    EXPECT_EQ(TextCodec::SplitLines("a\r\nb\nc\rd"), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(TextCodec::SplitLines("a\r\n"), QStringList({"a"}));
    EXPECT_EQ(TextCodec::SplitLines("a\n\n"), QStringList({"a", ""}));
    EXPECT_EQ(TextCodec::SplitLines("\r\n\r\n"), QStringList({"", ""}));
    EXPECT_TRUE(TextCodec::SplitLines("").isEmpty());
}

TEST(TextCodec, LoadLines_ReadsAndReportsMissingFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    // The byte 0xE9 alone is not valid UTF-8, so the file takes the Windows-1252 path and reads
    // back as é.
    ASSERT_TRUE(WriteAll(path, "C:\\caf\xE9.jpg\r\n/home/x.jpg\r\n"));
    EXPECT_EQ(TextCodec::LoadLines(path), QStringList({QStringLiteral("C:\\café.jpg"), "/home/x.jpg"}));
    const QString missing = dir.filePath("missing.txt");
    try {
        TextCodec::LoadLines(missing);
        FAIL() << "no exception";
    } catch (const EQuorvaneError& e) {
        // Only the start of the message is fixed; text after the quoted path may vary.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot open file \"%1\".").arg(missing)))
            << e.Message().toStdString();
    }
}

TEST(TextCodec, EncodeAnsiLines_Utf8CrLfAfterEveryLine) {
    // Every line, including the last and empty ones, is written as UTF-8 without a byte-order mark
    // and ends in CR LF, so decoding and splitting the output gives back the same list.
    EXPECT_EQ(TextCodec::EncodeAnsiLines({QStringLiteral("é"), "", "b"}),
              QByteArray("\xC3\xA9\r\n\r\nb\r\n"));
    EXPECT_TRUE(TextCodec::EncodeAnsiLines({}).isEmpty());
    const QStringList lines{QStringLiteral("Öl – 日本"), "x"};
    EXPECT_EQ(TextCodec::SplitLines(TextCodec::Decode(TextCodec::EncodeAnsiLines(lines))), lines);
}
