#include "TMyShow.h"

#include "base/AppPaths.h"
#include "ui/common/ScreenLayout.h"

#include <QFile>
#include <QGuiApplication>
#include <QRect>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {
const QString kRoot = QStringLiteral("ShowSet");

QRect primaryScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

bool writeDocument(const QString& fileName, const QDomDocument& document)
{
    // Written whole or not at all: a half-written file would lose every
    // window's place at the next start.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(document.toByteArray(2));
    return file.commit();
}
// Puts a window's frame at its place shortly after the window is first
// shown, then goes. A window moved in the meantime (it follows a chat
// window) is left where it is.
class FirstShowPlacer : public QObject
{
public:
    FirstShowPlacer(QWidget& window, QPoint place) : QObject(&window), m_window(&window), m_place(place) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            QTimer::singleShot(kFramedMs, this, [this] {
                // The inside sits at the place and the frame around it: the
                // window manager took the place for the inside.
                if (m_window->geometry().topLeft() == m_place &&
                    m_window->frameGeometry().topLeft() != m_place)
                    m_window->move(m_place);
                deleteLater();
            });
            m_window->removeEventFilter(this);
        }
        return false;
    }

private:
    // Long enough for the window manager to have framed the window.
    static constexpr int kFramedMs = 300;
    QWidget* m_window;
    QPoint m_place;
};
} // namespace

QString TMyShow::defaultFileName()
{
    return GetSoftPath() + QStringLiteral("Show.xml");
}

TMyShow::TMyShow(const QString& xmlFile) : FXmlfile(xmlFile)
{
    bool opened = false;
    QFile file(FXmlfile);
    if (file.open(QIODevice::ReadOnly)) {
        opened =
            static_cast<bool>(FXMLDocument.setContent(&file)) && !FXMLDocument.documentElement().isNull();
        file.close();
    }
    if (!opened) {
        FXMLDocument.setContent(QStringLiteral("<ShowSet/>"));
        writeDocument(FXmlfile, FXMLDocument); // a failure shows again at the next save
    }
    const QDomElement top = FXMLDocument.documentElement();
    if (top.tagName() == kRoot)
        FRootNode = top;
}

void TMyShow::GetData(const QWidget& Form)
{
    if (!FRootNode.isNull()) {
        FSetNode = FRootNode.firstChildElement(Form.objectName());
        if (!FSetNode.isNull()) {
            for (auto [name, value] : {std::pair{"W", &W}, {"H", &H}, {"T", &T}, {"L", &L}}) {
                const QDomElement element = FSetNode.firstChildElement(QLatin1String(name));
                if (element.isNull())
                    continue;
                bool ok = false;
                const int parsed = element.text().trimmed().toInt(&ok);
                if (ok)
                    *value = parsed;
            }
        }
    }
    if (W <= 0 || H <= 0 || !placeIsVisible()) {
        GetDefSet(Form);
        return;
    }
    // A place kept from a larger screen, or a window dragged half off it,
    // comes back whole: its frame inside the screen's usable part.
    const QRect place = ScreenLayout::inside(QRect(L, T, W, H), ScreenLayout::workAreaAt(QPoint(L, T)),
                                             ScreenLayout::isFramed(Form));
    W = place.width();
    H = place.height();
    T = place.top();
    L = place.left();
}

bool TMyShow::placeIsVisible() const
{
    // The window's top-left corner must lie on a screen there is now; on a
    // single screen that is the rule 0 <= L <= width, 0 <= T <= height.
    const QPoint corner(L, T);
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return primaryScreen().adjusted(0, 0, 1, 1).contains(corner);
    for (const QScreen* screen : screens) {
        if (screen->geometry().adjusted(0, 0, 1, 1).contains(corner))
            return true;
    }
    return false;
}

void TMyShow::GetDefSet(const QWidget& Form)
{
    // Side by side on the screen, none covering another.
    const QRect place = ScreenLayout::defaultPlace(Form.objectName(), ScreenLayout::workArea(),
                                                   QRect(Form.pos(), Form.size()));
    W = place.width();
    H = place.height();
    T = place.top();
    L = place.left();
}

bool TMyShow::SetWin(QWidget& Form) const
{
    Form.resize(W, H);
    Form.move(L, T);
    // Before a window is first shown its frame is not known, and some window
    // managers then put the inside at the place and the title bar above it:
    // once shown and framed, the frame goes where it belongs.
    if (!Form.isVisible() && ScreenLayout::isFramed(Form))
        Form.installEventFilter(new FirstShowPlacer(Form, QPoint(L, T)));
    return true;
}

bool TMyShow::GetWin(const QWidget* Form)
{
    if (!Form)
        return false;
    W = Form->width();
    H = Form->height();
    T = Form->y();
    L = Form->x();
    return true;
}

bool TMyShow::SetData(const QWidget& Form)
{
    if (FRootNode.isNull()) {
        // A document of some other kind: start a fresh one.
        FXMLDocument = QDomDocument();
        FRootNode = FXMLDocument.createElement(kRoot);
        FXMLDocument.appendChild(FRootNode);
    }
    FSetNode = FRootNode.firstChildElement(Form.objectName());
    if (FSetNode.isNull()) {
        FSetNode = FXMLDocument.createElement(Form.objectName());
        FRootNode.appendChild(FSetNode);
    }
    for (auto [name, value] : {std::pair{"W", W}, {"H", H}, {"T", T}, {"L", L}}) {
        QDomElement element = FSetNode.firstChildElement(QLatin1String(name));
        if (element.isNull()) {
            element = FXMLDocument.createElement(QLatin1String(name));
            FSetNode.appendChild(element);
        }
        while (element.hasChildNodes())
            element.removeChild(element.firstChild());
        element.appendChild(FXMLDocument.createTextNode(QString::number(value)));
    }
    return writeDocument(FXmlfile, FXMLDocument);
}

void TMyShow::restore(QWidget& Form)
{
    TMyShow show;
    show.GetData(Form);
    show.SetWin(Form);
}

bool TMyShow::save(const QWidget& Form)
{
    TMyShow show;
    return show.GetWin(&Form) && show.SetData(Form);
}
