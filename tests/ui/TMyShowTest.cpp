// Window places in Show.xml: a round trip, a damaged or missing file, and a
// place on a screen that is not there any more.
#include "UiTestSupport.h"

#include "ui/conversation/TfrmShowDList.h"
#include "ui/program/TMyShow.h"

#include <QDomDocument>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

class TMyShowTest : public HomeFolderTest
{
protected:
    QString showFile() { return home() + QStringLiteral("Show.xml"); }
    QString fileText() { return QString::fromUtf8(readFileBytes(showFile())); }
    static QRect screen() { return QGuiApplication::primaryScreen()->geometry(); }

    static std::unique_ptr<QWidget> window(const char* name, QSize size = {200, 100})
    {
        auto widget = std::make_unique<QWidget>();
        widget->setObjectName(QLatin1String(name));
        widget->resize(size);
        return widget;
    }
    static QRect place(const TMyShow& show) { return {show.L, show.T, show.W, show.H}; }
};

TEST_F(TMyShowTest, SavedPlaceComesBack)
{
    const QRect inside(screen().left() + 30, screen().top() + 40, 300, 200);
    {
        auto form = window("frmShowDList");
        TMyShow show(showFile());
        show.L = inside.left();
        show.T = inside.top();
        show.W = inside.width();
        show.H = inside.height();
        ASSERT_TRUE(show.SetData(*form));
    }
    auto form = window("frmShowDList");
    TMyShow show(showFile());
    show.GetData(*form);
    EXPECT_EQ(place(show), inside);
    show.SetWin(*form);
    EXPECT_EQ(form->size(), inside.size());
    EXPECT_EQ(form->pos(), inside.topLeft());

    // Entries of the other windows stay as they are when one is written.
    auto other = window("frmRecList");
    TMyShow second(showFile());
    second.GetData(*other);
    ASSERT_TRUE(second.SetData(*other));
    TMyShow third(showFile());
    third.GetData(*form);
    EXPECT_EQ(place(third), inside);
}

TEST_F(TMyShowTest, MissingDamagedOrOffScreenEntriesGiveTheDefaults)
{
    const QRect s = screen();
    const QRect recListDefault(s.left(), s.top() + s.height() - 250, s.width() - 400, 220);
    struct Case
    {
        const char* what;
        QByteArray file; // empty: no file at all
    };
    const QByteArray offRight = QStringLiteral("<ShowSet><frmRecList><W>300</W><H>200</H><T>10</T><L>%1</L>"
                                               "</frmRecList></ShowSet>")
                                    .arg(s.right() + 100)
                                    .toUtf8();
    const QByteArray offTop =
        "<ShowSet><frmRecList><W>300</W><H>200</H><T>-5000</T><L>10</L></frmRecList></ShowSet>";
    const Case cases[] = {
        {"no file", {}},
        {"not XML", "<ShowSet><frmRecList><W>30"},
        {"binary junk", QByteArray("\x00\xff\xfe garbage", 12)},
        {"empty file", " "},
        {"other root", "<Windows><frmRecList><W>300</W></frmRecList></Windows>"},
        {"no W", "<ShowSet><frmRecList><H>200</H><T>10</T><L>10</L></frmRecList></ShowSet>"},
        {"W not a number",
         "<ShowSet><frmRecList><W>wide</W><H>200</H><T>10</T><L>10</L></frmRecList></ShowSet>"},
        {"negative height",
         "<ShowSet><frmRecList><W>300</W><H>-2</H><T>10</T><L>10</L></frmRecList></ShowSet>"},
        {"left of a screen no longer there", offRight},
        {"above every screen", offTop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(showFile());
        if (!c.file.isEmpty())
            writeFile(QStringLiteral("Show.xml"), c.file);
        auto form = window("frmRecList");
        TMyShow show(showFile());
        show.GetData(*form);
        EXPECT_EQ(place(show), recListDefault);
    }
    // A file that could not be read is replaced by an empty one.
    QFile::remove(showFile());
    writeFile(QStringLiteral("Show.xml"), "<ShowSet><frm");
    auto form = window("frmRecList");
    TMyShow show(showFile());
    QDomDocument written;
    ASSERT_TRUE(written.setContent(fileText()));
    EXPECT_EQ(written.documentElement().tagName(), QStringLiteral("ShowSet"));
    EXPECT_FALSE(written.documentElement().hasChildNodes());
}

TEST_F(TMyShowTest, DefaultsByWindow)
{
    const QRect s = screen();
    auto min = window("frmMin", {240, 32});
    auto phrases = window("frmShortWord");
    auto other = window("frmSomething");
    other->move(s.left() + 5, s.top() + 6);
    TMyShow show(showFile());
    show.GetDefSet(*min);
    EXPECT_EQ(place(show), QRect(s.left() + (s.width() - 240) / 2, s.top() + s.height() - 32 - 30, 240, 32));
    show.GetDefSet(*phrases);
    EXPECT_EQ(place(show), QRect(s.left() + s.width() - 400, s.top(), 400, s.height() - 30));
    show.GetDefSet(*other);
    EXPECT_EQ(place(show), QRect(s.left() + 5, s.top() + 6, 200, 100));
}

TEST_F(TMyShowTest, HistoryWindowWritesItsPlaceWhenResizedWhileShown)
{
    TfrmShowDList history;
    history.resize(333, 444); // hidden: nothing written
    EXPECT_FALSE(fileText().contains(QStringLiteral("frmShowDList")));
    history.show();
    history.resize(720, 510);
    EXPECT_TRUE(waitFor([&] { return history.width() == 720; }));
    EXPECT_TRUE(waitFor([&] { return fileText().contains(QStringLiteral("<W>720</W>")); }));
    TMyShow show(showFile());
    show.GetData(history);
    EXPECT_EQ(show.W, 720);
    EXPECT_EQ(show.H, history.height());
}

} // namespace
