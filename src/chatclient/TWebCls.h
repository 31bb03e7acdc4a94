#pragma once

#include "chatclient/IWindowSystem.h"

#include <QString>
#include <QStringList>

#include <memory>

class TChatWin;

// One embedded browser control of a chat window: its handle, browser object,
// document and the kind of page it shows.
class TWebCls
{
public:
    using HWND = winsys::Handle;

    // Page kinds.
    static constexpr int kTranscriptPage = 0;
    static constexpr int kInfoPage = 1;
    static constexpr int kOtherPage = 255;

    // Obtains the browser object and document when the handle is not 0 and
    // reads the page kind. A control without reachable document stays kind 0.
    TWebCls(HWND WebH, TChatWin* ChatWin);
    virtual ~TWebCls();
    TWebCls(const TWebCls&) = delete;
    TWebCls& operator=(const TWebCls&) = delete;

    HWND WebH() const { return FWebH; }
    int WebType() const { return FWebType; }
    TChatWin* ChatWin() const { return FChatWin; }
    bool HasDocument() const { return FWebDoc != nullptr; }

    // Kind of the page from its address, trimmed.
    int GetWebType() const;
    // The window three levels above the control exists and is visible.
    bool IsWebVisible() const;
    // Buyer ("uid=") and seller ("loginid=") full account names from the
    // page address; empty without a document.
    QString GetClassAcc() const;
    QString GetSeftAcc() const;
    // The document's address; empty without a document.
    QString DocumentUrl() const;

    // The address start of the client's local transcript page.
    static QString transcriptPageUrl();
    // Domains whose pages are information pages beside the transcript
    // (the marketplace's and the client maker's); a setting.
    static void setInfoPageDomains(const QStringList& domains);
    static QStringList infoPageDomains();
    // The account in an address value: "%25" unescaped once, then percent
    // escapes as bytes of the ANSI code page. A broken escape stays as it is.
    static QString DecodeAddressAccount(const QString& value);

protected:
    // A view of a control that `scanned` has already reached: the same
    // browser object, document and page kind, without asking again.
    struct SameControl
    {
    };
    TWebCls(const TWebCls& scanned, SameControl);

    QString AccountFromAddress(const QString& key) const;

    HWND FWebH = 0;
    std::shared_ptr<winsys::IBrowser> FWebIE;
    TChatWin* FChatWin = nullptr;
    int FWebType = kTranscriptPage;
    std::shared_ptr<winsys::IBrowserDocument> FWebDoc;
};
