// The tool's languages: English in the C locale, Japanese in a Japanese one, chosen by
// LC_ALL or LANGUAGE. A line is in one language: in English it holds no Japanese at all, in
// Japanese no English but the names of options, subcommands and formats; the paths and the
// system's error texts in it are data, not language. The JSON report reads the same in every
// locale, for the scripts that read it.
#include <gtest/gtest.h>
#include <locale.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "cli_fixtures.h"
#include "cli_runner.h"

namespace clitest {
namespace {

const std::string kJapanese = "ja_JP.UTF-8";
const std::string kEnglish = "C.UTF-8";
const char* const kNoJapaneseLocale =
    "the ja_JP.UTF-8 locale is missing: scripts/install-deps makes it "
    "(localedef -i ja_JP -f UTF-8 ja_JP.UTF-8)";

locale_t JapaneseLocale() {
    static const locale_t japanese = newlocale(LC_ALL_MASK, kJapanese.c_str(), nullptr);
    return japanese;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Kana, the CJK ideographs, Japanese punctuation and the full-width forms; all of them are
// three bytes in UTF-8.
bool HasJapanese(std::string_view line) {
    for (std::size_t i = 0; i + 2 < line.size(); ++i) {
        const auto lead = static_cast<unsigned char>(line[i]);
        if ((lead & 0xF0) != 0xE0) {
            continue;
        }
        const char32_t c = static_cast<char32_t>((lead & 0x0F) << 12 | (line[i + 1] & 0x3F) << 6 |
                                                 (line[i + 2] & 0x3F));
        if ((c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) ||
            (c >= 0xFF00 && c <= 0xFFEF)) {
            return true;
        }
    }
    return false;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// The system's error texts the runs below can meet, as the Japanese locale words them.
std::vector<std::string> JapaneseSystemTexts() {
    std::vector<std::string> texts;
    for (const int error : {ENOENT, ENOTDIR, EISDIR, EACCES}) {
        texts.emplace_back(strerror_l(error, JapaneseLocale()));
    }
    return texts;
}

// The line without its data: the paths under the workspace, whose names are ASCII here, and
// the system's error texts.
std::string WithoutData(std::string line, const Workspace& work) {
    const std::string root = work.root().string();
    for (std::size_t at = line.find(root); at != std::string::npos; at = line.find(root, at)) {
        std::size_t end = at + root.size();
        while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) ||
                                     std::strchr("_./-", line[end]) != nullptr)) {
            ++end;
        }
        line.replace(at, end - at, " ");
    }
    for (const std::string& text : JapaneseSystemTexts()) {
        ReplaceAll(line, text, " ");
    }
    return line;
}

// The English words in a line: words of two letters or more, but the names of the program,
// its subcommands and options, of the file format and its chunks, and of byte values.
std::vector<std::string> EnglishWords(const std::string& line) {
    static const std::regex names(
        R"(dsf-hushtail-cli|--?[a-z][a-z-]*|0x[0-9a-f]+|\.dsf|\.DSF|_tail\.svg)");
    static const std::set<std::string> formatWords = {
        "DSF", "DSD", "ID", "fmt", "data", "JSON", "inspect", "convert", "Hz", "plot", "SVG"};
    static const std::regex word("[A-Za-z]{2,}");
    const std::string rest = std::regex_replace(line, names, " ");
    std::vector<std::string> words;
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), word);
         it != std::sregex_iterator(); ++it) {
        if (!formatWords.contains(it->str())) {
            words.push_back(it->str());
        }
    }
    return words;
}

void ExpectEnglish(const std::string& text) {
    for (const std::string& line : LinesOf(text)) {
        EXPECT_FALSE(HasJapanese(line)) << line;
    }
}

void ExpectJapanese(const std::string& text, const Workspace& work) {
    for (const std::string& line : LinesOf(text)) {
        const std::vector<std::string> words = EnglishWords(WithoutData(line, work));
        EXPECT_TRUE(words.empty()) << line << "\nholds the English word " << words.front();
    }
}

// The files every run starts from, made afresh for each, so that one run's repairs do not
// change what the next one meets.
struct Library {
    Workspace work;
    // Names of digits, which the table shows without their folder: no word of any language.
    fs::path clean = work / "album/01.dsf";
    fs::path silent = work / "album/02.dsf";
    fs::path zeroRun = work / "album/03.dsf";
    fs::path dataSize = work / "album/04.dsf";
    fs::path six = work / "album/05.dsf";
    fs::path notes = work / "album/06.txt";
    fs::path odd = work / "album/07.dsf";
    fs::path missing = work / "album/08.dsf";
    fs::path outDir = work / "out";
    fs::path empty = work / "empty";

    Library() {
        WriteBytes(clean, PaddedFile());
        WriteBytes(silent, PaddingSilenced(PaddedFile(), kPaddedTrack));
        WriteBytes(zeroRun, ZeroRunFile());
        WriteBytes(dataSize, DataSizeWithoutHeader());
        WriteBytes(six, dsftest::BuildDsf(BlockedTrack{6, 4096, 5000, 2}.Fixture()));
        WriteBytes(notes, {'n'});
        dsftest::DsfFixture sevenChannels = kPaddedTrack.Fixture();
        sevenChannels.channels = 7;
        WriteBytes(odd, dsftest::BuildDsf(sevenChannels));
        WriteBytes(outDir / "01_Hushtail.dsf", {'o', 'l', 'd'});
        fs::create_directories(empty);
    }

    std::vector<std::string> All() const {
        return {clean.string(), silent.string(), zeroRun.string(), dataSize.string(),
                six.string(),   notes.string(),  odd.string(),     missing.string()};
    }
};

using Arguments = std::function<std::vector<std::string>(const Library&)>;

Arguments With(std::vector<std::string> options) {
    return [options](const Library& library) {
        std::vector<std::string> args = options;
        const std::vector<std::string> all = library.All();
        args.insert(args.end(), all.begin(), all.end());
        return args;
    };
}

Arguments Only(std::vector<std::string> args) {
    return [args](const Library&) { return args; };
}

struct LanguageRun {
    std::string label;
    Arguments args;
    bool json = false;  // standard output is the JSON report
};

// Between them the runs say nearly everything the tool can say: the table and its words,
// refusals, failures, every kind of file a convert run tells of, the summaries, the note on
// channels the tail misses, usage errors and the help.
const LanguageRun kRuns[] = {
    {"inspect table", With({"inspect"})},
    {"inspect JSON", With({"inspect", "--json"}), true},
    {"padding-only copies, one kept",
     With({"convert", "--padding-only", "--fix-header", "--no", "--output-dir", "out"})},
    {"tail copies, one kept without a terminal to ask", With({"convert", "--output-dir", "out"})},
    {"copies into a folder that cannot be made",
     With({"convert", "--padding-only", "--output-dir", "absent/out"})},
    {"convert JSON", With({"convert", "--json", "--padding-only", "--output-dir", "out"}), true},
    {"in place", With({"convert", "--in-place", "--fix-header"})},
    {"in place JSON", With({"convert", "--in-place", "--json"}), true},
    {"restore", With({"convert", "--in-place", "--restore"})},
    {"no files", Only({"convert", "--in-place", "empty"})},
    {"no subcommand", Only({})},
    {"no path", Only({"inspect"})},
    {"plot help", Only({"plot", "--help"})},
    {"plot over its own file", Only({"plot", "-o", "album/01.dsf", "album/01.dsf"})},
    {"plot over a folder", Only({"plot", "-o", "empty", "album/01.dsf"})},
    {"plot over a file, kept without a terminal to ask",
     Only({"plot", "-o", "out/01_Hushtail.dsf", "album/01.dsf"})},
    {"plot over a file, kept", Only({"plot", "--no", "-o", "out/01_Hushtail.dsf", "album/01.dsf"})},
    {"options that exclude each other", Only({"convert", "--yes", "--no", "a.dsf"})},
    {"an option that needs another", Only({"convert", "--keep-mtime", "a.dsf"})},
    {"an option without its value", Only({"convert", "a.dsf", "--output-dir"})},
    {"an option given twice", Only({"convert", "--output-dir", "a", "--output-dir", "b", "c"})},
    {"a flag given a value it cannot take", Only({"inspect", "--json=?", "a.dsf"})},
    {"an argument not expected", Only({"inspect", "a.dsf", "--frobnicate", "b.dsf"})},
    {"header fixes in the tail mode", Only({"convert", "--fix-header", "a.dsf"})},
    {"help", Only({"--help"})},
    {"help of inspect", Only({"inspect", "--help"})},
    {"help of convert", Only({"convert", "--help"})},
};

TEST(LanguageTest, EveryLineIsInTheLanguageOfTheLocale) {
    if (JapaneseLocale() == nullptr) {
        GTEST_SKIP() << kNoJapaneseLocale;
    }
    for (const LanguageRun& run : kRuns) {
        SCOPED_TRACE(run.label);
        const Library english;
        const Library japanese;

        const RunResult inEnglish =
            RunCli(run.args(english), InLocale(kEnglish, english.work.root()));
        const RunResult inJapanese =
            RunCli(run.args(japanese), InLocale(kJapanese, japanese.work.root()));

        EXPECT_EQ(inJapanese.exitStatus, inEnglish.exitStatus);
        EXPECT_TRUE(HasJapanese(inJapanese.out + inJapanese.err));
        ExpectEnglish(inEnglish.err);
        ExpectJapanese(inJapanese.err, japanese.work);
        if (run.json) {
            std::string englishReport = inEnglish.out;
            std::string japaneseReport = inJapanese.out;
            ReplaceAll(englishReport, english.work.root().string(), "WORK");
            ReplaceAll(japaneseReport, japanese.work.root().string(), "WORK");
            EXPECT_EQ(japaneseReport, englishReport);
        } else {
            ExpectEnglish(inEnglish.out);
            ExpectJapanese(inJapanese.out, japanese.work);
        }
    }
}

// What a run in Japanese writes: out and err whole, or, when the help follows a usage error,
// the first line of err.
struct JapaneseCase {
    std::string label;
    std::vector<std::string> args;
    int exitStatus;
    std::string out;
    std::string err;
    bool helpFollows = false;
};

TEST(LanguageTest, JapaneseLinesSayWhatTheWindowSays) {
    if (JapaneseLocale() == nullptr) {
        GTEST_SKIP() << kNoJapaneseLocale;
    }
    const Library library;
    const Workspace& work = library.work;
    const auto [song, track] = WriteWidthTracks(work.root());
    // Widest cells: ファイル名 10, サンプリングレート 18, ゼロフィル 10, ID3タグ 7 columns, the
    // track's path, パディング 10 columns; the song's path is 6 columns narrower ("曲" takes
    // two). Neither file is a whole number of blocks, so their padding is unknown, and they say
    // why.
    const std::size_t pathWidth = track.string().size();
    const std::string notWholeBlocks =
        "サンプルデータが各チャンネルのブロックの整数倍ではありません。";
    const std::string table =
        Cell("ファイル名", 10, 10) + Cell("サンプリングレート", 18, 18) +
        Cell("ゼロフィル", 10, 10) + Cell("ID3タグ", 7, 7) + Cell("ファイルパス", 12, pathWidth) +
        Cell("パディング", 10, 10) + "問題\n" + Cell("曲", 2, 10) + Cell("2822400", 7, 18) +
        Cell("有", 2, 10) + Cell("有", 2, 7) + Cell(song.string(), pathWidth - 6, pathWidth) +
        Cell("不明", 4, 10) + notWholeBlocks + "\n" + Cell("track-01", 8, 10) +
        Cell("2822400", 7, 18) + Cell("無し", 4, 10) + Cell("無し", 4, 7) +
        Cell(track.string(), pathWidth, pathWidth) + Cell("不明", 4, 10) + notWholeBlocks + "\n";
    const std::string notDsf =
        library.notes.string() +
        "はDSFファイルではありません: 拡張子が .dsf でも .DSF でもありません\n";
    const std::string padding = std::to_string(2 * kPaddedTrack.PaddingBytes());
    const std::string keptCopy = (library.outDir / "01_Hushtail.dsf").string();
    const JapaneseCase cases[] = {
        {"the table",
         {"inspect", song.string(), library.notes.string(), track.string()},
         1,
         table,
         notDsf},
        {"a copy, a refusal and the summary",
         {"convert", "--padding-only", "--output-dir", (work / "copies").string(),
          library.clean.string(), library.notes.string()},
         1,
         (work / "copies/01_Hushtail.dsf").string() + "\n",
         notDsf + library.clean.string() + ": 変換、" + padding + "バイトを変更\n" +
             "変換 1件、拒否 1件\n"},
        {"a repair with its header fixed",
         {"convert", "--in-place", "--fix-header", library.dataSize.string()},
         0,
         library.dataSize.string() + "\n",
         library.dataSize.string() + ": 修復、" + padding +
             "バイトを変更。ヘッダーのフィールドを修正: データサイズ\n" +
             "修復 1件、ヘッダー修正 1件\n"},
        {"a copy kept without a terminal to ask",
         {"convert", "--output-dir", library.outDir.string(), library.clean.string()},
         1,
         "",
         keptCopy +
             ": 既にあるため残しました。置き換えるかどうかを尋ねる端末がありません（--yes "
             "で置き換え、--no で残します）\n" +
             "保持 1件\n"},
        {"a layout that does not add up",
         {"convert", "--padding-only", "--output-dir", library.outDir.string(),
          library.odd.string()},
         1,
         "",
         library.odd.string() + "を読み込めませんでした: チャンネル数が1～6ではありません。\n" +
             "拒否 1件\n"},
        {"a usage error",
         {"convert", "--yes", "--no", "a.dsf"},
         2,
         "",
         "dsf-hushtail-cli: --yesは--noと一緒には指定できません\n",
         true},
    };
    for (const JapaneseCase& c : cases) {
        SCOPED_TRACE(c.label);

        const RunResult result = RunCli(c.args, InLocale(kJapanese));

        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(c.helpFollows ? result.err.substr(0, c.err.size()) : result.err, c.err);
    }
}

struct ChoiceCase {
    std::string language;
    std::string line;
};

// LANGUAGE chooses before the locale, as gettext reads it; the C.UTF-8 locale, which every
// system has, does not stop it.
TEST(LanguageTest, LanguageVariableChoosesTheLanguage) {
    const Workspace work;
    const fs::path notes = work / "notes.txt";
    WriteBytes(notes, {'n'});
    const ChoiceCase cases[] = {
        {"", notes.string() + " is not a DSF file: the extension is not .dsf or .DSF\n"},
        {"ja",
         notes.string() + "はDSFファイルではありません: 拡張子が .dsf でも .DSF でもありません\n"},
        // A language without a catalog gives way to the next.
        {"fr:ja",
         notes.string() + "はDSFファイルではありません: 拡張子が .dsf でも .DSF でもありません\n"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE("LANGUAGE=" + c.language);
        RunOptions options = InLocale(kEnglish);
        options.language = c.language;

        const RunResult result = RunCli({"inspect", notes.string()}, options);

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, c.line);
    }
}

struct CharacterTypeCase {
    std::vector<std::string> variables;
    bool japanese;
};

// The system's words for an error come in the character set of the locale's character type,
// but the tool writes UTF-8 whatever the locale: a character type in ASCII must not turn
// Japanese messages into question marks.
TEST(LanguageTest, SystemErrorTextsAreUtf8WhateverTheCharacterType) {
    if (JapaneseLocale() == nullptr) {
        GTEST_SKIP() << kNoJapaneseLocale;
    }
    const Workspace work;
    const std::string missing = (work / "missing.dsf").string();
    const CharacterTypeCase cases[] = {
        {{"LANG=C", "LC_MESSAGES=" + kJapanese}, true},
        {{"LC_MESSAGES=" + kJapanese}, true},
        {{"LANG=" + kJapanese, "LC_CTYPE=POSIX"}, true},
        {{"LANG=" + kJapanese}, true},
        {{"LANG=C"}, false},
        {{"LANG=C", "LC_CTYPE=" + kJapanese}, false},
    };
    for (const CharacterTypeCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.variables));

        const RunResult result = RunCli({"inspect", missing}, WithLocaleVariables(c.variables));

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, c.japanese
                                  ? missing + "を読み込めませんでした: " +
                                        strerror_l(ENOENT, JapaneseLocale()) + "\n"
                                  : missing + " could not be read: No such file or directory\n");
    }
}

}  // namespace
}  // namespace clitest
