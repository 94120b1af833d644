// The ini codec: profile-file reading rules, write order, and the merging, atomic write-back.
#include "platform/core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "platform/core/Errors.h"

namespace {
// Uses the default constructor and loads the text, for tests of parsing alone.
TIniFile FromText(const QString& text) {
    TIniFile ini;
    ini.LoadFromText(text);
    return ini;
}

// Records a non-fatal failure if the path is not readable, then returns the whole content.
QByteArray ReadBytes(const QString& path) {
    EXPECT_TRUE(QFileInfo(path).isReadable()) << path.toStdString();
    return ReadAll(path);
}
} // namespace

TEST(IniFile, ReadString_ProfileRules) {
    const TIniFile ini = FromText(QStringLiteral("junk before=any section\n"
                                                 "[Options]\n"
                                                 "  Language =  English.lng  \n"
                                                 "LANGUAGE=second wins never\n"
                                                 "Formula=a=b=c\n"
                                                 "Quoted=\"kept as is\"\n"
                                                 "Empty=\n"
                                                 "no equals sign here\n"
                                                 ";Commented=1\n"
                                                 "Caption=Überschrift – 日本\n"
                                                 "\tTabbed\t=\tvalue\x01\r\n"
                                                 "[options]\n"
                                                 "Hidden=in a later section of the same name\n"
                                                 "[ Text ]\n"
                                                 "txt_str=x\n"));
    // Each case reads with <def> as the default, so <def> marks a line that was not stored: one
    // before any section, one without an equals sign, a comment, or a key in the second [options]
    // block, which is not merged into the first. Names match regardless of case, blanks and
    // control characters around names and values go, and a value keeps its quotes and every =
    // after the first.
    struct Case {
        const char* section;
        const char* key;
        QString expected;
    } cases[] = {
        {"options", "language", QStringLiteral("English.lng")},
        {"OPTIONS", "Formula", QStringLiteral("a=b=c")},
        {"Options", "Quoted", QStringLiteral("\"kept as is\"")},
        {"Options", "Empty", QString()},
        {"Options", "no equals sign here", QStringLiteral("<def>")},
        {"Options", ";Commented", QStringLiteral("<def>")},
        {"Options", "Caption", QStringLiteral("Überschrift – 日本")},
        {"Options", "Hidden", QStringLiteral("<def>")},
        {"Options", "tabbed", QStringLiteral("value")},
        {"Text", "txt_str", QStringLiteral("x")},
        {"Missing", "txt_str", QStringLiteral("<def>")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, QStringLiteral("<def>")), c.expected)
            << c.section << "/" << c.key;
    EXPECT_EQ(ini.ReadString("Options", "Empty", "<def>"), QString()) << "an empty value is not the default";
    // Keys keep their first spelling and order, and LANGUAGE is not listed again. The header '[
    // Text ]' becomes the trimmed section Text, and the second options block adds no section.
    EXPECT_EQ(ini.Keys("OPTIONS"),
              QStringList({"Language", "Formula", "Quoted", "Empty", "Caption", "Tabbed"}));
    EXPECT_EQ(ini.Sections(), QStringList({"Options", "Text"}));
}

TEST(IniFile, ReadInteger_DecimalHexAndDefaults) {
    const TIniFile ini =
        FromText(QStringLiteral("[S]\nA=42\nB=-7\nC=0x1F\nD=0x8000000F\nE=true\nF=12abc\nG=\n"
                                "H=99999999999\nI=-2147483648\nJ= 0x \nK=+5\nL=2147483648\n"));
    // Numbers are read as 32-bit values. 0x8000000F wraps to the negative int with those bits and
    // -2147483648 reads as is. 2147483648 and 99999999999 overflow, so like words, trailing
    // letters, an empty value or a bare 0x they give the default 11. A leading + is accepted.
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"A", 42}, {"B", -7}, {"C", 31},      {"D", int(0x8000000F)}, {"E", 11},
                 {"F", 11}, {"G", 11}, {"H", 11},      {"I", INT32_MIN},       {"J", 11},
                 {"K", 5},  {"L", 11}, {"Missing", 11}};
    for (const Case& c : cases) EXPECT_EQ(ini.ReadInteger("s", c.key, 11), c.expected) << c.key;
}

TEST(IniFile, ReadBool_IsIntegerNotZero) {
    const TIniFile ini = FromText(QStringLiteral("[S]\nOne=1\nZero=0\nTwo=2\nMinus=-1\nWord=true\n"));
    // Any integer other than zero is true, negative ones included.
    EXPECT_TRUE(ini.ReadBool("S", "One", false));
    EXPECT_FALSE(ini.ReadBool("S", "Zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "Two", false));
    EXPECT_TRUE(ini.ReadBool("S", "Minus", false));
    EXPECT_FALSE(ini.ReadBool("S", "Word", false)) << "a non-number reads as the default";
    EXPECT_TRUE(ini.ReadBool("S", "Word", true));
}

TEST(IniFile, FloatsUseCLocaleAndFifteenDigits) {
    // With German as the default locale, a decimal comma would appear if writes followed that
    // locale, and the reads below must still see C-locale points.
    QLocale::setDefault(QLocale(QLocale::German));
    TIniFile ini;
    ini.WriteFloat("Print", "A", 0.1);
    ini.WriteFloat("Print", "B", double(0.1f));
    ini.WriteFloat("Print", "C", 6.0);
    ini.WriteFloat("Print", "D", 1e20);
    ini.WriteString("Print", "E", "1,5");
    // The default is reset before any check, so a failing check cannot leave German in place for
    // later tests.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(ini.ReadString("Print", "A", ""), "0.1");
    // A float widened to double shows its error at 15 significant digits, since 0.100000001490116
    // has 15 digits after the leading zero. 0.1 itself prints as 0.1, and 6.0 prints with no
    // point.
    EXPECT_EQ(ini.ReadString("Print", "B", ""), "0.100000001490116");
    EXPECT_EQ(ini.ReadString("Print", "C", ""), "6");
    EXPECT_EQ(ini.ReadString("Print", "D", ""), "1e+20");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Print", "B", 0), 0.100000001490116);
    // '1,5' is not a C-locale number, so the default 2.5 comes back.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Print", "E", 2.5), 2.5);
}

TEST(IniFile, Writes_KeepOrderAppendKeysToTheirSectionAndSectionsAtEnd) {
    TIniFile ini =
        FromText(QStringLiteral("; settings\n[Options]\nRepeat=1\nForward=1\n\n[Print]\nWhatPrint=1\n"));
    ini.WriteString("OPTIONS", "repeat", "0");   // existing key: value replaced in place, name kept
    ini.WriteString("options", "NewKey", "v");   // new key: end of its section, before the blank line
    ini.WriteString("Text", "txt_str", "hello"); // new section: at the end
    ini.WriteBool("Text", "txt_shad", true);
    ini.WriteInteger("Print", "PrinterUnit", -3);
    EXPECT_EQ(ini.ToText(), QStringLiteral("; settings\n[Options]\nRepeat=0\nForward=1\nNewKey=v\n\n"
                                           "[Print]\nWhatPrint=1\nPrinterUnit=-3\n"
                                           "[Text]\ntxt_str=hello\ntxt_shad=1\n"));
    // Deletes also ignore case. Erasing Print removes its header and every key, while the blank
    // line before it belongs to Options and stays.
    ini.DeleteKey("options", "FORWARD");
    ini.EraseSection("print");
    EXPECT_EQ(
        ini.ToText(),
        QStringLiteral("; settings\n[Options]\nRepeat=0\nNewKey=v\n\n[Text]\ntxt_str=hello\ntxt_shad=1\n"));
}

TEST(IniFile, Write_ChangesTheFirstOccurrenceOnly) {
    TIniFile ini = FromText(QStringLiteral("[S]\nk=1\nK=2\n[s]\nk=4\n"));
    // The write lands on the first k of the first S block. The differently spelled K and the later
    // [s] block keep their values, and Keys lists only one of the two same-named keys.
    ini.WriteString("s", "K", "3");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "3");
    EXPECT_EQ(ini.ToText(), QStringLiteral("[S]\nk=3\nK=2\n[s]\nk=4\n"));
    EXPECT_EQ(ini.Keys("S"), QStringList({"k"}));
}

TEST(IniFile, Load_HonoursByteOrderMarksAndFallsBackTo1252) {
    QTemporaryDir dir;
    const QString text = QStringLiteral("[LngCaptions]\nOpen=Öffnen – 開く\n");
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"utf16le", QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(text)},
        {"utf16be", QStringEncoder(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom)(text)},
        {"utf8bom", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"utf8", text.toUtf8()},
    };
    // Each file is read through the path constructor. A UTF-16 byte-order mark in either byte
    // order, the UTF-8 mark and plain UTF-8 must all give the same text.
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(WriteAll(path, c.bytes));
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("lngcaptions", "open", ""), QStringLiteral("Öffnen – 開く")) << c.name;
    }
    // These bytes are not valid UTF-8, so they are read as Windows-1252.
    ASSERT_TRUE(WriteAll(dir.filePath("cp1252"), QByteArray("[S]\nK=caf\xE9 \x80 \x96\n")));
    EXPECT_EQ(TIniFile(dir.filePath("cp1252")).ReadString("S", "K", ""), QStringLiteral("café € –"));
}

TEST(IniFile, Constructor_MissingFileIsEmptyUnreadableFileThrows) {
    QTemporaryDir dir;
    TIniFile missing(dir.filePath("none.ini"));
    EXPECT_TRUE(missing.Sections().isEmpty());
    // Naming a folder makes the constructor throw, whereas a missing file just gives an empty
    // object.
    EXPECT_THROW(TIniFile{dir.path()}, EIniError) << "a folder in place of the file cannot be read";
}

TEST(IniFile, UpdateFile_CreatesFolderAndWritesUtf8WithoutBom) {
    QTemporaryDir dir;
    const QString path = dir.filePath("deep/er/Quorvane.ini");
    TIniFile ini(path);
    ini.WriteString("Options", "Language", "Français.lng");
    ini.WriteInteger("Options", "Effect", 7);
    // UpdateFile must create both missing folder levels. The checks then require UTF-8 with no
    // byte-order mark and \n line ends, and no other file in dir.
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(path), QStringLiteral("[Options]\nLanguage=Français.lng\nEffect=7\n").toUtf8());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "no temporary left behind";
}

TEST(IniFile, UpdateFile_MergesWithWhatIsOnDiskNow) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Quorvane.ini");
    ASSERT_TRUE(WriteAll(path, "[Options]\nOneCopy=1\nRepeat=1\nUnknown=keep me\n[Other]\nX=1\n"));
    // The object reads the file here, and the rewrite below happens between that read and
    // UpdateFile.
    TIniFile ini(path);
    // Meanwhile another writer changes a key this object will not write, and one it will.
    ASSERT_TRUE(
        WriteAll(path, "[Options]\nOneCopy=0\nRepeat=1\nUnknown=keep me\nAdded=later\n[Other]\nX=1\n"));
    ini.WriteBool("Options", "Repeat", false);
    ini.WriteString("Text", "txt_str", "hi");
    ini.UpdateFile();
    // Keys this object wrote win, giving Repeat=0 and the new [Text]. Everything else comes from
    // the file as it is now, so OneCopy=0 and Added survive instead of the object's stale values.
    EXPECT_EQ(ReadBytes(path), QByteArray("[Options]\nOneCopy=0\nRepeat=0\nUnknown=keep me\nAdded=later\n"
                                          "[Other]\nX=1\n[Text]\ntxt_str=hi\n"));
    EXPECT_EQ(ini.ReadString("Options", "OneCopy", ""), "0") << "the object reflects the merged file";
}

// The erase of B, the new key in B and the deletion of A/k reach the file in that order, so B ends
// with y alone. In any other order the erase could remove y as well.
TEST(IniFile, UpdateFile_MergeReplaysDeletesInOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    ASSERT_TRUE(WriteAll(path, "[A]\nk=1\nj=2\n[B]\nx=1\n"));
    TIniFile ini(path);
    ini.EraseSection("B");
    ini.WriteString("B", "y", "2");
    ini.DeleteKey("A", "k");
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(path), QByteArray("[A]\nj=2\n[B]\ny=2\n"));
}

TEST(IniFile, UpdateFile_Utf16LeWithBomAndCrLf) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Native.lng");
    TIniFile ini(path);
    ini.SetEncoding(TIniEncoding::Utf16LE);
    ini.WriteString("LngCaptions", "Open", "Öffnen");
    ini.UpdateFile();
    // UTF-16LE output starts with a byte-order mark and ends lines with \r\n. Reading it back by
    // path then matches names regardless of case.
    const QString expected = QStringLiteral("[LngCaptions]\r\nOpen=Öffnen\r\n");
    EXPECT_EQ(ReadBytes(path),
              QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(expected));
    EXPECT_EQ(TIniFile(path).ReadString("lngcaptions", "OPEN", ""), "Öffnen");
}

TEST(IniFile, UpdateFile_ReadOnlyFolderThrowsAndKeepsOldFile) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root; the size-limit case covers the failure";
    QTemporaryDir dir;
    const QString path = dir.filePath("Quorvane.ini");
    ASSERT_TRUE(WriteAll(path, "[Options]\nRepeat=1\n"));
    TIniFile ini(path);
    ini.WriteBool("Options", "Repeat", false);
    // With read and execute only, no new entry such as a temporary file can be made in the folder,
    // so the write must fail.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_THROW(ini.UpdateFile(), EIniError);
    // Write permission comes back before the checks, so the folder can still be read and removed
    // when the test ends.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadBytes(path), QByteArray("[Options]\nRepeat=1\n"));
}

TEST(IniFile, UpdateFile_FailedWriteThrowsAndKeepsOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Quorvane.ini");
    ASSERT_TRUE(WriteAll(path, "[Options]\nRepeat=1\n"));
    TIniFile ini(path);
    // More than 4096 bytes of new content, far beyond the 64-byte limit set below.
    ini.WriteString("Options", "Long", QString(4096, u'x'));
    // A file-size limit makes the write fail even for root, half-way through the new content.
    bool threw = false;
    {
        TFileSizeLimit full(64);
        ASSERT_TRUE(full.Set());
        try {
            ini.UpdateFile();
        } catch (const EIniError& e) {
            threw = true;
            EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
        }
    }
    EXPECT_TRUE(threw);
    // 19 is the length of the old text: 10 for '[Options]\n' and 9 for 'Repeat=1\n'. The failed
    // write neither cut it short nor extended it.
    EXPECT_EQ(ReadBytes(path).size(), 19);
    EXPECT_EQ(ReadBytes(path), QByteArray("[Options]\nRepeat=1\n"));
    // The ini file is the only entry, so the half-written temporary was removed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Quorvane.ini"}));
}

TEST(IniFile, UpdateFile_FolderCannotBeMadeThrows) {
    QTemporaryDir dir;
    // A plain file stands where a folder is needed, so plain/sub cannot be created.
    ASSERT_TRUE(WriteAll(dir.filePath("plain"), "x"));
    TIniFile ini(dir.filePath("plain/sub/Quorvane.ini"));
    ini.WriteString("A", "b", "c");
    EXPECT_THROW(ini.UpdateFile(), EIniError);
    // An object made without a path has nowhere to write, so UpdateFile throws as well.
    TIniFile unnamed;
    EXPECT_THROW(unnamed.UpdateFile(), EIniError);
}

TEST(IniFile, WritesThatWouldForgeOtherEntriesAreRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Quorvane.ini");
    ASSERT_TRUE(WriteAll(path, "[Options]\nAutoFolder=/photos/a.jpg\n"));
    TIniFile ini(path);
    struct TCase {
        QString section, key, value;
    };
    // Each write would put a line break, a lone carriage return or a NUL into the file, or give a
    // section or key a bracket, an equals sign, a leading semicolon or space, or no name at all.
    // Any of these could make the written text read back as other entries.
    const TCase refused[] = {
        {"Options", "AutoFolder", "/photos/zz\n[Watermark]\nEnable=1\n.jpg"},
        {"Options", "AutoFolder", "cr\ronly"},
        {"Options", "AutoFolder", QString("nul") + QChar(0) + "inside"},
        {"Options\n[Watermark", "Enable", "1"},
        {"Options]x", "AutoFolder", "v"},
        {"Options", "Enable=1\nx", "v"},
        {"Options", "a=b", "v"},
        {"Options", "[Watermark]", "v"},
        {"Options", ";comment", "v"},
        {"Options", " padded", "v"},
        {"Options", "", "v"},
    };
    // Every refusal returns false and leaves AutoFolder as loaded.
    for (const TCase& c : refused) {
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value)) << c.key.toStdString();
        EXPECT_EQ(ini.ReadString("Options", "AutoFolder", ""), "/photos/a.jpg");
    }
    // Brackets, equals signs and semicolons inside a value are accepted, because only the first =
    // on a line splits key from value, so the value comes back whole.
    EXPECT_TRUE(ini.WriteString("Options", "LastFolder", "/a b/ [x] = ;y"));
    ini.UpdateFile();
    // Reading the written file back finds no extra section or key, so none of the refused writes
    // reached it.
    const TIniFile back(path);
    EXPECT_EQ(back.Sections(), QStringList{"Options"});
    EXPECT_EQ(back.Keys("Options"), (QStringList{"AutoFolder", "LastFolder"}));
    EXPECT_EQ(back.ReadString("Options", "AutoFolder", ""), "/photos/a.jpg");
    EXPECT_EQ(back.ReadString("Options", "LastFolder", ""), "/a b/ [x] = ;y");
}
