// Window places in Show.xml: a round trip, a damaged or missing file, and a
// place on a screen that is not there any more.
#include "UiTestSupport.h"

#include "ui/common/ScreenLayout.h"
#include "ui/conversation/TfrmRecList.h"
#include "ui/conversation/TfrmShowDList.h"
#include "ui/program/TMyShow.h"

#include <QDomDocument>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// Each test writes or damages Show.xml in its own home folder and reads it back through TMyShow. A
// window's object name is the tag of its entry in the file, so the names given to window() decide
// which entry is read or written.
class TMyShowTest : public HomeFolderTest
{
protected:
    // The name is appended without a separator, so home() has to end with one.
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
    // The order is left, top, width, height, while the entries in the file are written as W, H, T,
    // L.
    static QRect place(const TMyShow& show) { return {show.L, show.T, show.W, show.H}; }
};

TEST_F(TMyShowTest, SavedPlaceComesBack)
{
    // Taken from the screen's own corner, so the place is on the screen wherever that begins.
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
    // A new widget and a new TMyShow: the first pair is gone with its block, so the values can
    // only come from the file.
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
    // There is no frmRecList entry yet, so this fills in the defaults, and SetData() then has a
    // usable place to write.
    second.GetData(*other);
    ASSERT_TRUE(second.SetData(*other));
    TMyShow third(showFile());
    third.GetData(*form);
    EXPECT_EQ(place(third), inside);
}

TEST_F(TMyShowTest, MissingDamagedOrOffScreenEntriesGiveTheDefaults)
{
    const QRect s = screen();
    // The last rectangle matches the size window() gives by default, 200 by 100, so the expected
    // place is worked out from the same input as the real one.
    const QRect recListDefault = ScreenLayout::defaultPlace(QStringLiteral("frmRecList"),
                                                            ScreenLayout::workArea(), QRect(0, 0, 200, 100));
    struct Case
    {
        const char* what;
        QByteArray file; // empty: no file at all
    };
    // The left edge lies 100 pixels past the screen's last column, so no part of the window would
    // be visible.
    const QByteArray offRight = QStringLiteral("<ShowSet><frmRecList><W>300</W><H>200</H><T>10</T><L>%1</L>"
                                               "</frmRecList></ShowSet>")
                                    .arg(s.right() + 100)
                                    .toUtf8();
    const QByteArray offTop =
        "<ShowSet><frmRecList><W>300</W><H>200</H><T>-5000</T><L>10</L></frmRecList></ShowSet>";
    // An empty array means that no file is written, so the "empty file" case holds a single blank
    // instead. The binary case passes its length because its first byte is zero and would
    // otherwise end the string at once.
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
        // Clears what the previous case left; without it "no file" and later cases could read an
        // old entry.
        QFile::remove(showFile());
        if (!c.file.isEmpty())
            writeFile(QStringLiteral("Show.xml"), c.file);
        auto form = window("frmRecList");
        TMyShow show(showFile());
        show.GetData(*form);
        // All four values must be the defaults, even where only one is bad: a kept W of 300 beside
        // a height of -2 is not used.
        EXPECT_EQ(place(show), recListDefault);
    }
    // A file that could not be read is replaced by an empty one.
    QFile::remove(showFile());
    writeFile(QStringLiteral("Show.xml"), "<ShowSet><frm");
    auto form = window("frmRecList");
    // Constructing the object is enough to replace the file; neither GetData() nor SetData() is
    // called before the check.
    TMyShow show(showFile());
    QDomDocument written;
    ASSERT_TRUE(written.setContent(fileText()));
    EXPECT_EQ(written.documentElement().tagName(), QStringLiteral("ShowSet"));
    EXPECT_FALSE(written.documentElement().hasChildNodes());
}

TEST_F(TMyShowTest, DefaultLayoutFitsCommonScreensSideBySide)
{
    // The four long-lived windows, each with its frame, lie wholly on the
    // screen's usable part and none covers another.
    const char* names[] = {"frmShortWord", "frmRecList", "frmMin", "frmShowDList"};
    const QSize toolbar(168, 30);
    // The last screen starts at x = 1920, like a second monitor, which catches places worked out
    // from 0 instead of from the area's left edge.
    const QRect screens[] = {{0, 0, 1366, 768}, {0, 0, 1920, 1080}, {0, 0, 1280, 720}, {1920, 0, 1600, 900}};
    for (const QRect& geometry : screens) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(geometry.width()).arg(geometry.height()).toStdString());
        const QRect area = ScreenLayout::workArea(geometry, geometry);
        EXPECT_EQ(area.bottom(), geometry.bottom() - ScreenLayout::kTaskBar);
        QList<QRect> frames;
        for (const char* name : names) {
            // frmMin is the one window here without a frame, so its outer rectangle gets no
            // allowance, and the minimum size below does not apply to it.
            const bool framed = QLatin1String(name) != QLatin1String("frmMin");
            const QRect place =
                ScreenLayout::defaultPlace(QLatin1String(name), area, QRect({100, 100}, toolbar));
            const QRect frame = ScreenLayout::outer(place, framed);
            EXPECT_TRUE(area.contains(frame)) << name;
            // Big enough to work in.
            if (framed) {
                EXPECT_GE(place.width(), 290) << name;
                EXPECT_GE(place.height(), 200) << name;
            }
            // Compares with the windows placed before this one. Frames are appended in the order
            // of names, so frames[i] belongs to names[i].
            for (qsizetype i = 0; i < frames.size(); ++i)
                EXPECT_FALSE(frames[i].intersects(frame)) << name << " covers " << names[i];
            frames << frame;
        }
        EXPECT_EQ(ScreenLayout::defaultPlace(QStringLiteral("frmRecList"), area, {}).height(),
                  ScreenLayout::kPromptHeight);
        // What the long-lived windows leave free touches none of them.
        for (const QRect& frame : frames)
            EXPECT_FALSE(frame.intersects(ScreenLayout::freeArea(area).adjusted(0, 0, 0, -260)));
    }
    // Any other window keeps its own place.
    auto other = window("frmSomething");
    other->move(screen().left() + 5, screen().top() + 6);
    TMyShow show(showFile());
    // The layout has no place for this name, so the widget's current position and its 200 by 100
    // size are taken over.
    show.GetDefSet(*other);
    EXPECT_EQ(place(show), QRect(screen().left() + 5, screen().top() + 6, 200, 100));
}

TEST_F(TMyShowTest, RestoredPlacesComeBackWhollyOnTheScreen)
{
    const QRect area = ScreenLayout::workArea();
    const QMargins frame = ScreenLayout::frameAllowance(true);
    struct Case
    {
        const char* what;
        QRect kept;     // L, T, W, H as the file has them
        QRect expected; // where the window then goes
    };
    // The kept size leaves out the frame, but the whole window with its frame has to fit, so the
    // expected places subtract these sums.
    const int frameW = frame.left() + frame.right();
    const int frameH = frame.top() + frame.bottom();
    // QRect::right() is the last column inside, hence the + 1. With an area 1000 wide from 0 and
    // 10 of frame, right() is 999 and the left edge becomes 999 + 1 - 300 - 10 = 690, so the frame
    // ends exactly at the area's edge. The bottom works the same way. An oversized window goes to
    // the area's corner and loses the frame's share of its size.
    const Case cases[] = {
        {"inside: as kept", {20, 30, 300, 200}, {20, 30, 300, 200}},
        {"past the right edge: moved left",
         {area.right() - 100, 30, 300, 200},
         {area.right() + 1 - 300 - frameW, 30, 300, 200}},
        {"below the bottom: moved up",
         {20, area.bottom() - 50, 300, 200},
         {20, area.bottom() + 1 - 200 - frameH, 300, 200}},
        {"taller and wider than the screen: shrunk to it",
         {0, 0, area.width() + 500, area.height() + 500},
         {area.left(), area.top(), area.width() - frameW, area.height() - frameH}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The arguments follow the file's order W, H, T, L, not the order of the rectangle.
        writeFile(QStringLiteral("Show.xml"),
                  QStringLiteral("<ShowSet><frmShowDList><W>%1</W><H>%2</H><T>%3</T>"
                                 "<L>%4</L></frmShowDList></ShowSet>")
                      .arg(c.kept.width())
                      .arg(c.kept.height())
                      .arg(c.kept.top())
                      .arg(c.kept.left())
                      .toUtf8());
        auto form = window("frmShowDList");
        TMyShow show(showFile());
        show.GetData(*form);
        EXPECT_EQ(place(show), c.expected);
        EXPECT_TRUE(area.contains(ScreenLayout::outer(place(show), true)));
    }
}

TEST_F(TMyShowTest, PromptWindowComesBackWhereItWasLeft)
{
    const QRect kept(40, 50, 640, 230);
    writeFile(QStringLiteral("Show.xml"), "<ShowSet><frmRecList><W>640</W><H>230</H><T>50</T><L>40</L>"
                                          "</frmRecList></ShowSet>");
    TfrmRecList prompt;
    // The constructor alone has restored the place; the window has not been shown yet.
    EXPECT_EQ(QRect(prompt.pos(), prompt.size()), kept);
    // Resized while shown, it is written at once, as the other windows are.
    prompt.show();
    prompt.resize(700, 240);
    // The new width is waited for, since it need not be in the file when resize() returns.
    EXPECT_TRUE(waitFor([&] { return fileText().contains(QStringLiteral("<W>700</W>")); }));
    prompt.hide();
}

TEST_F(TMyShowTest, HistoryWindowWritesItsPlaceWhenResizedWhileShown)
{
    TfrmShowDList history;
    // A resize before the first show must not be saved, or the size a window gets while being
    // built could overwrite the one the user left.
    history.resize(333, 444); // hidden: nothing written
    EXPECT_FALSE(fileText().contains(QStringLiteral("frmShowDList")));
    history.show();
    history.resize(720, 510);
    // First the window has to take the new width, then the file has to hold it; apart, the two
    // waits show which step failed.
    EXPECT_TRUE(waitFor([&] { return history.width() == 720; }));
    EXPECT_TRUE(waitFor([&] { return fileText().contains(QStringLiteral("<W>720</W>")); }));
    TMyShow show(showFile());
    show.GetData(history);
    EXPECT_EQ(show.W, 720);
    // Compared with the window's real height rather than 510, so the check holds even if the
    // window settles on another height.
    EXPECT_EQ(show.H, history.height());
}

} // namespace
