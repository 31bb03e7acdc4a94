#pragma once

#include <QDomElement>
#include <QString>
#include <QStringList>

class TMyIntfCls;
class TMyIntfList;

// One entry of a reply menu. Its element lives in the menu's document, which
// the owning TMenuInfo keeps alive for as long as the entry exists.
class TMenuNode
{
public:
    // What an entry does when the buyer chooses it.
    enum Type {
        Common = 1,    // sends its text; the only kind with children
        Guestbook = 2, // takes messages for the seller
        Logistics = 3, // answers with the buyer's shipments
        Plugin = 4,    // top-up or trial opening through a plug-in module
    };

    QString Caption;
    QString cTag;
    int iType = 0;
    QString cFunName;
    QString cP1;
    QString cP2;
    QStringList cText;
    QDomElement Node;
    TMyIntfCls* MyIntfCls = nullptr;

    // Reads the seven fields from Node; a missing field reads as empty, a
    // missing or non-numeric iType as 0.
    void GetSubNode();
    // Writes the seven fields into Node (which must belong to `doc`), in the
    // order Caption, cTag, iType, cText, cFunName, cP1, cP2, before any child.
    void SetSubNode(QDomDocument& doc);
    // True when Node has a Node child element.
    bool HasChildNodes() const;

    // "当前位置：" + title + "--" + state [+ "[" extra "]"] + CR LF + 24 hyphens
    // + CR LF + body; empty arguments take the entry's own title, tag and text.
    QString GetSendMeg(const QString& Cap = {}, const QString& MStateStr = {},
                       const QString& AddStateStr = {}, const QString& Text = {}) const;
    QString GetNodeAnswersStr() const { return GetSendMeg(); }
    // The same header with every part given as is (an empty body stays empty).
    static QString MakeSendMeg(const QString& title, const QString& state, const QString& addState,
                               const QString& body);

    // Resolves cFunName in the module list (exact, case-sensitive); sets
    // MyIntfCls and returns true when found. An empty name finds nothing.
    bool GetIntfCls(const TMyIntfList* list);
};

// The line between a header and its body.
QString menuHyphenLine();
