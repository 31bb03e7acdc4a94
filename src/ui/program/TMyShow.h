#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

class QWidget;

// Where the long-lived windows (frmShortWord, frmRecList, frmMin,
// frmShowDList) were left: one entry per window, named by the window's
// object name, in "Show.xml" of the home folder. A short-lived object: make
// one for every read or write.
//
//   <ShowSet><frmRecList><W>1520</W><H>220</H><T>830</T><L>0</L></frmRecList></ShowSet>
class TMyShow
{
public:
    // Opens `xmlFile` (by default Show.xml of the home folder); a missing,
    // damaged or empty file is replaced by an empty ShowSet document.
    explicit TMyShow(const QString& xmlFile = defaultFileName());

    static QString defaultFileName();

    // Loads the window's entry; sizes that are not positive, and a place
    // that lies on no screen there is now (a monitor unplugged since), give
    // the window's defaults instead; a place that lies partly off the
    // screen is moved (and shrunk where it must be) to lie wholly on it.
    void GetData(const QWidget& Form);
    // Applies W, H, T, L to the window.
    bool SetWin(QWidget& Form) const;
    // Takes the window's size and place; false without a window.
    bool GetWin(const QWidget* Form);
    // Writes the window's entry and saves the file; false when saving failed.
    bool SetData(const QWidget& Form);
    // The window's default size and place (by its name): the four windows
    // side by side, none covering another.
    void GetDefSet(const QWidget& Form);

    // Read when the window is made, then placed.
    static void restore(QWidget& Form);
    // Taken from the window and saved.
    static bool save(const QWidget& Form);

    int W = 0;
    int H = 0;
    int T = 0;
    int L = 0;

private:
    bool placeIsVisible() const;

    QString FXmlfile;
    QDomDocument FXMLDocument;
    QDomElement FRootNode;
    QDomElement FSetNode;
};
