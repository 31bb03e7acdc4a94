/*
 * Checks the program's settings: how each row of the settings table turns text into a field of
 * TMyComm and back, and how the INI file, the proxy data, the exclusion lists and the start
 * argument are read. The table tests walk over the rows themselves, so a new row is checked
 * without being named here. They load text into a fresh TMyComm and compare its written form,
 * while the tests on the TMyCommTest fixture work on the global MyComm and files in the home
 * folder. One of them replaces settings while threads read them, and the last test covers the
 * four-decimal money type.
 */
#include "records/TMyComm.h"
#include "base/AnsiCodec.h"
#include "base/IniFile.h"
#include "records/SystemSettings.h"

#include "TestSupport.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <vector>

namespace {

class TMyCommTest : public HomeFolderTest
{
};

TEST(SystemSettingsTable, EveryKeyOnceAndEveryFieldOnce)
{
    QSet<QString> keys;
    for (const SystemSetting& row : SystemSettings::table()) {
        const QString key = QLatin1String(row.key);
        EXPECT_FALSE(keys.contains(key)) << row.key;
        keys.insert(key);
        // Compares addresses: with a key in the table twice, find() could return only one of the
        // two rows.
        EXPECT_EQ(SystemSettings::find(key), &row);
    }
    EXPECT_EQ(SystemSettings::find(u"NoSuchKey"), nullptr);
    EXPECT_EQ(SystemSettings::find(u"qcount"), nullptr); // keys are exact
    // Two rows filling the same field would let one setting overwrite another.
    TMyComm probe;
    // Empty text puts each row at its value for a missing setting; probe is the baseline for the
    // comparisons below.
    for (const SystemSetting& row : SystemSettings::table())
        SystemSettings::load(row, probe, QString());
    for (const SystemSetting& row : SystemSettings::table()) {
        // A new object for each row, so that a change made for one row cannot hide or cause a
        // difference in the next.
        TMyComm changed;
        for (const SystemSetting& other : SystemSettings::table())
            SystemSettings::load(other, changed, QString());
        // A value no default has, in the row's written form.
        const QString odd =
            row.kind == SettingKind::Boolean
                ? (SystemSettings::text(row, changed) == u"-1" ? QStringLiteral("0") : QStringLiteral("-1"))
            : row.kind == SettingKind::Decimal ? QStringLiteral("7.25")
            : row.kind == SettingKind::Integer || row.kind == SettingKind::Seconds
                ? QString::number(std::clamp<qint64>(4321, row.minimum, row.maximum))
                : QStringLiteral("独有的值");
        SystemSettings::load(row, changed, odd);
        // If two rows shared a field, the text of the other row would now differ from the
        // baseline.
        for (const SystemSetting& other : SystemSettings::table()) {
            if (&other == &row)
                continue;
            EXPECT_EQ(SystemSettings::text(other, changed), SystemSettings::text(other, probe))
                << row.key << " also changed " << other.key;
        }
        // The row itself must give back just the text it was loaded with, which also shows that
        // the load took effect.
        EXPECT_EQ(SystemSettings::text(row, changed), odd) << row.key;
    }
}

// What the settings dialog lets the seller type must also read back: its
// range lies inside the row's, and every default can be shown without
// widening the spinner.
TEST(SystemSettingsTable, TheDialogsRangesLieInsideWhatIsRead)
{
    for (const SystemSetting& row : SystemSettings::table()) {
        // Rows without a dialog page, check boxes and texts have no number range to compare.
        if (row.dialog.page == SettingPage::None || row.kind == SettingKind::Boolean ||
            row.kind == SettingKind::Text || row.kind == SettingKind::TextOrDefault)
            continue;
        SCOPED_TRACE(row.key);
        EXPECT_LT(row.dialog.minimum, row.dialog.maximum);
        // Decimal rows are held only against their default, further down, not against the row's
        // own bounds.
        if (row.kind != SettingKind::Decimal) {
            EXPECT_GE(row.dialog.minimum, row.minimum);
            EXPECT_LE(row.dialog.maximum, row.maximum);
        }
        const double defaultValue = row.defaultText.toDouble();
        // A default outside the spinner's range could not be shown as it is.
        EXPECT_GE(defaultValue, row.dialog.minimum);
        EXPECT_LE(defaultValue, row.dialog.maximum);
        EXPECT_NE(row.dialog.caption, nullptr);
    }
}

// A number outside its row's range (a negative count of answers would make
// every search find nothing) gives the default and one log line naming it;
// the bounds themselves are accepted, and every default lies inside.
TEST(SystemSettingsTable, NumbersOutsideTheirRangeGiveTheDefaultWithALogLine)
{
    for (const SystemSetting& row : SystemSettings::table()) {
        if (row.kind != SettingKind::Integer && row.kind != SettingKind::Seconds)
            continue;
        SCOPED_TRACE(row.key);
        const qint64 defaultValue = row.defaultText.toLongLong();
        EXPECT_GE(defaultValue, row.minimum);
        EXPECT_LE(defaultValue, row.maximum);
        struct Case
        {
            // Wider than int, so that a number one past an int bound can be written down without
            // wrapping.
            qint64 written;
            bool accepted;
        };
        // Both bounds and the first number beyond each: for a range of 1 to 100 that is 1, 100, 0
        // and 101.
        const Case cases[] = {
            {row.minimum, true}, {row.maximum, true}, {row.minimum - 1, false}, {row.maximum + 1, false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.written);
            // Made before the capture starts, so the captured text comes from load() alone. Being
            // new each time, it holds nothing from the case before.
            TMyComm comm;
            ::testing::internal::CaptureStderr();
            SystemSettings::load(row, comm, QString::number(c.written));
            const std::string logged = ::testing::internal::GetCapturedStderr();
            if (c.accepted) {
                EXPECT_EQ(SystemSettings::text(row, comm), QString::number(c.written));
                EXPECT_EQ(logged, "");
            } else if (c.written >= std::numeric_limits<int>::min() &&
                       c.written <= std::numeric_limits<int>::max()) {
                // Reached only by a refused number that still fits an int. For a row whose maximum
                // is 2147483647 the step above it is not checked.
                EXPECT_EQ(SystemSettings::text(row, comm), row.defaultText);
                EXPECT_NE(logged.find(row.key), std::string::npos) << logged;
            }
        }
    }
}

TEST(SystemSettingsTable, EachKindReadsItsWrittenFormAndFallsBackOnBadText)
{
    struct Case
    {
        const char* key;
        const char* text;
        const char* held; // the written form after reading `text`
    };
    // Spaces around a number are dropped, and text that is no number or does not fit gives the
    // default: "99999999999" gives 10. Any non-zero number is a true Boolean, written back as -1.
    // A decimal may have a comma. Empty text stays empty for cAutoAdd_End but gives cAutoAdd_Hand
    // its default, which is the difference between the two text kinds.
    const Case cases[] = {
        {"QCount", "15", "15"},           {"QCount", " 15 ", "15"},
        {"QCount", "abc", "10"},          {"QCount", "99999999999", "10"},
        {"bLock", "True", "-1"},          {"bLock", "2", "-1"},
        {"bLock", "fALSE", "0"},          {"bLock", "yes", "0"},
        {"bIsSeftStudy", "", "-1"},       {"iSleepClose", "15", "15"},
        {"iSleepClose", "9999999", "10"}, {"MinCredit", "12,75", "12.75"},
        {"MinCredit", "zero", "50"},      {"cAutoAdd_End", "", ""},
        {"cAutoAdd_End", "尾巴", "尾巴"}, {"cAutoAdd_Hand", "", "[自动回复]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = '" + c.text + "'");
        const SystemSetting* row = SystemSettings::find(QString::fromLatin1(c.key));
        // Stops the test on a misspelt key, since the row is dereferenced next.
        ASSERT_NE(row, nullptr);
        TMyComm comm;
        SystemSettings::load(*row, comm, QString::fromUtf8(c.text));
        EXPECT_EQ(SystemSettings::text(*row, comm), QString::fromUtf8(c.held));
    }
    // Seconds are held in milliseconds.
    TMyComm comm;
    // 15 is held as 15000, while the table above shows the written form staying 15: text() divides
    // again.
    SystemSettings::load(*SystemSettings::find(u"iSleepClose"), comm, QStringLiteral("15"));
    EXPECT_EQ(comm.iSleepClose, 15000);
}

TEST_F(TMyCommTest, FoldersHangUnderTheHomeFolderWhateverTheCurrentDirectory)
{
    const QString before = QDir::currentPath();
    // The current directory is moved away, so a path built from it instead of the home folder
    // would show.
    QDir::setCurrent(QDir::tempPath());
    TMyComm comm;
    comm.SetHomeFolder(home().chopped(1)); // without the trailing separator
    // Put back before the checks, because the directory belongs to the whole process and later
    // tests run in it.
    QDir::setCurrent(before);
    // SetHomeFolder() adds the separator that was cut off; the other paths are joined to it
    // directly.
    EXPECT_EQ(comm.MySoftPath.get(), home());
    EXPECT_EQ(comm.MyMenuPath.get(), home() + QStringLiteral("Menu/"));
    EXPECT_EQ(comm.IniFileName.get(), home() + QStringLiteral("Parlomat.ini"));
}

TEST_F(TMyCommTest, ProxyStaysEmptyWithoutIniFile)
{
    // Without a file this must neither fail nor leave values behind: the texts are empty, the port
    // is 0, and such a proxy does not count as usable.
    MyComm->GetProxyInfo();
    const tProxyInfo proxy = MyComm->ProxyInfo.get();
    EXPECT_TRUE(proxy.Proxy.isEmpty());
    EXPECT_TRUE(proxy.UserName.isEmpty());
    EXPECT_TRUE(proxy.Password.isEmpty());
    EXPECT_EQ(proxy.Port, 0);
    EXPECT_FALSE(proxy.IsUsable());
}

TEST_F(TMyCommTest, ProxyIsReadFromTheSetupSection)
{
    // Written the way a user's editor on a Chinese system writes it: GBK, CR LF,
    // other sections around, a value with a comma and an equals sign.
    writeFile(
        QStringLiteral("Parlomat.ini"),
        toAnsi(QStringLiteral("[Parlomat.exe]\r\nVersion=1.2.3.4\r\n[setup]\r\nproxy = 代理.example\r\n"
                              "UserName=张三\r\nPassword=a,b=c\r\nPort=8080\r\n[Other]\r\nPort=1\r\n")));
    // Section and key names match in any case, "[setup]" and "proxy" here, and spaces around the
    // equals sign do not count. Only the first equals sign splits a line, so the password keeps
    // its own. Port=1 under [Other] must not win.
    MyComm->GetProxyInfo();
    const tProxyInfo proxy = MyComm->ProxyInfo.get();
    EXPECT_EQ(proxy.Proxy, QStringLiteral("代理.example"));
    EXPECT_EQ(proxy.UserName, QStringLiteral("张三"));
    EXPECT_EQ(proxy.Password, QStringLiteral("a,b=c"));
    EXPECT_EQ(proxy.Port, 8080);
    EXPECT_TRUE(proxy.IsUsable());
}

TEST_F(TMyCommTest, MissingOrBadKeysGiveDefaults)
{
    writeFile(QStringLiteral("Parlomat.ini"), "[Setup]\nProxy=host\nPort=eighty\n");
    MyComm->GetProxyInfo();
    const tProxyInfo proxy = MyComm->ProxyInfo.get();
    EXPECT_EQ(proxy.Proxy, QStringLiteral("host"));
    // "eighty" is no number, so the port falls back to 0, and a host without a port is not usable.
    EXPECT_EQ(proxy.Port, 0);
    EXPECT_FALSE(proxy.IsUsable());
}

// One call of MsgExist() with the contents of both lists before it.
struct MsgExistCase
{
    QStringList answers;
    QStringList questions;
    const char16_t* text;
    int msgType;
    bool expected;
};

TEST_F(TMyCommTest, MsgExistLooksForCaseSensitiveSubstrings)
{
    const MsgExistCase cases[] = {
        {{QStringLiteral("亲")}, {}, u"亲，在的", 0, true},
        {{QStringLiteral("亲")}, {}, u"亲，在的", 1, false},  // empty question list
        {{}, {QStringLiteral("退货")}, u"我要退货", 2, true}, // any non-zero type is the question list
        {{QStringLiteral("Hello")}, {}, u"hello there", 0, false},
        {{QStringLiteral("b"), QStringLiteral("a")}, {}, u"xyz a", 0, true},
        {{QString()}, {QString()}, u"anything", 0, false}, // an empty entry excludes nothing
        {{}, {}, u"", 0, false},
    };
    for (const MsgExistCase& c : cases) {
        // Both lists are replaced for each case, so none sees entries of the one before. Type 0
        // searches the answers, any other type the questions.
        MyComm->NMsgAnswersSaveList.set(c.answers);
        MyComm->NMsgAdvisorySaveList.set(c.questions);
        EXPECT_EQ(MyComm->MsgExist(QString::fromUtf16(c.text), c.msgType), c.expected)
            << QString::fromUtf16(c.text).toStdString() << " type " << c.msgType;
    }
}

TEST_F(TMyCommTest, ExclusionListsAreSortedWithoutDuplicates)
{
    // Here case does not count, unlike in the search of MsgExist(): "a" is dropped as a duplicate
    // of "A", and the spelling that came first stays.
    MyComm->NMsgAnswersSaveList.set({QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("a"),
                                     QStringLiteral("c"), QStringLiteral("b")});
    EXPECT_EQ(MyComm->NMsgAnswersSaveList.items(),
              (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")}));
    // add() keeps the same rule as set(): "B" is already there as "b", so the count stays 3.
    MyComm->NMsgAnswersSaveList.add(QStringLiteral("B"));
    EXPECT_EQ(MyComm->NMsgAnswersSaveList.count(), 3);
}

TEST(TMyCommArguments, FirstArgumentTurnsTheUpdateCheckOff)
{
    struct Case
    {
        const char* arg; // nullptr: no argument
        bool fixUpdate;
    };
    // Only text that is wholly a number other than 0 turns the check off: "-2" does, "1x" does
    // not.
    const Case cases[] = {{nullptr, true}, {"1", false},  {"7", false}, {"-2", false},
                          {"0", true},     {"abc", true}, {"", true},   {"1x", true}};
    for (const Case& c : cases) {
        const QString arg = QString::fromLatin1(c.arg ? c.arg : "");
        // A missing argument is passed as a null pointer, which is a different case from an empty
        // one.
        EXPECT_EQ(fixUpdateFromArgument(c.arg ? &arg : nullptr), c.fixUpdate) << (c.arg ? c.arg : "(none)");
    }
}

// Workers read settings while the main thread replaces them (the settings
// dialog): a reader must see a whole old or whole new value, never a mix.
TEST_F(TMyCommTest, SettingsReplacedWhileWorkersRead)
{
    // The two values differ in both length and character, 5000 against 3000, so a half-replaced
    // text equals neither.
    const QString valueA(5000, u'甲');
    const QString valueB = QStringLiteral("乙").repeated(3000);
    const QStringList listA{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
    const QStringList listB{QStringLiteral("四"), QStringLiteral("五")};
    // Both settings get a known value before the readers start; anything else on the first read
    // would be counted as bad.
    MyComm->cNoFindSend = valueA;
    MyComm->NMsgAdvisorySaveList.set(listA);

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                const QString text = MyComm->cNoFindSend;
                if (text != valueA && text != valueB)
                    ++bad;
                const QStringList list = MyComm->NMsgAdvisorySaveList.items();
                // Whole lists have three or two entries; any other size was seen in the middle of
                // a change.
                if (list.size() != 3 && list.size() != 2)
                    ++bad;
                // The text holds the last entry of listA and the first of listB, so it matches
                // whichever list is in place. No match would mean a list seen half filled.
                if (MyComm->MsgExist(QStringLiteral("三四"), 1) != true)
                    ++bad;
                ++reads;
            }
        });
    }
    for (int i = 0; i < 20000; ++i) {
        // The setting and the list are replaced one after the other, so a reader may see the new
        // text with the old list. That is allowed, and the readers check each by itself.
        MyComm->cNoFindSend = (i % 2) ? valueB : valueA;
        MyComm->NMsgAdvisorySaveList.set((i % 2) ? listB : listA);
        MyComm->iAutoSendMinPP = i;
    }
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(bad.load(), 0);
    // Without a single read the zero above would prove nothing.
    EXPECT_GT(reads.load(), 0);
}

TEST_F(TMyCommTest, IniFileWriteKeepsTheRestOfTheFile)
{
    const QString path = writeFile(QStringLiteral("Parlomat.ini"),
                                   "; comment\r\n[Setup]\r\nProxy=h\r\n\r\n[update.exe]\r\nVersion=1.0\r\n");
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    // Found in spite of the different case. The section line keeps the spelling in the file, while
    // the key line is rewritten with the caller's: "version=2.0".
    ini.writeString(QStringLiteral("UPDATE.EXE"), QStringLiteral("version"), QStringLiteral("2.0"));
    ini.writeString(QStringLiteral("Parlomat.exe"), QStringLiteral("Version"), QStringLiteral("1.0.0.7"));
    // A new key goes after the last one of its section, before the blank line; the new section of
    // the previous call goes to the end of the file.
    ini.writeString(QStringLiteral("Setup"), QStringLiteral("Port"), QStringLiteral("81"));
    ASSERT_TRUE(ini.save());
    // Byte for byte, since the comment, the blank line and the CR LF endings must survive too.
    EXPECT_EQ(readFileBytes(path),
              QByteArray("; comment\r\n[Setup]\r\nProxy=h\r\nPort=81\r\n\r\n[update.exe]\r\n"
                         "version=2.0\r\n[Parlomat.exe]\r\nVersion=1.0.0.7\r\n"));
    // A second object, so that the values come from the disk and not from the memory of the first.
    IniFile again(path);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.readString(QStringLiteral("update.exe"), QStringLiteral("Version")),
              QStringLiteral("2.0"));
    EXPECT_EQ(again.readInteger(QStringLiteral("setup"), QStringLiteral("port")), 81);
}

TEST(CurrencyTest, ParsesAndPrintsFourDecimals)
{
    struct Case
    {
        const char* text;
        // The amount in ten-thousandths, or nothing when the text is no amount.
        std::optional<std::int64_t> raw;
    };
    // The fifth decimal rounds: 0.12345 gives 1235, 0.12344 gives 1234. A leading point and spaces
    // around the number are accepted, a lone minus sign is not.
    const Case cases[] = {
        {"12", 120000},          {"-3.5", -35000},    {"0.1234", 1234},
        {"0.12345", 1235},       {"0.12344", 1234},   {".5", 5000},
        {"95", 950000},          {"", std::nullopt},  {"abc", std::nullopt},
        {"1.2.3", std::nullopt}, {"-", std::nullopt}, {" 7.25 ", 72500},
    };
    for (const Case& c : cases) {
        const auto got = Currency::parse(QString::fromLatin1(c.text));
        // Once both sides agree on having a value, reading c.raw below is allowed whenever got is
        // set.
        ASSERT_EQ(got.has_value(), c.raw.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->raw(), *c.raw) << c.text;
        }
    }
    // toString() drops the zeros at the end, while toFixedString() keeps four decimals.
    EXPECT_EQ(Currency::fromRaw(-35000).toString(), QStringLiteral("-3.5"));
    EXPECT_EQ(Currency::fromRaw(120000).toFixedString(), QStringLiteral("12.0000"));
    EXPECT_EQ(Currency::fromRaw(1).toString(), QStringLiteral("0.0001"));
    // The double nearest to 19.99 lies slightly below it, yet the result must be exactly 199900.
    EXPECT_EQ(Currency::fromDouble(19.99).raw(), 199900);
}

} // namespace
