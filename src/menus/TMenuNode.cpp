/*
 * Moves one menu entry between its XML element and plain fields, and builds the message text sent
 * for it. GetSubNode and SetSubNode mirror each other: fields decoded on reading are encoded on
 * writing, while cTag, iType and cFunName pass as plain text. The first line of a message carries
 * a tag and an optional state in brackets; TMyDoMenu later feeds the last message to its state
 * parser to find the position again.
 */
#include "TMenuNode.h"

#include "MenuCodec.h"
#include "TMyIntfList.h"

#include <QDomDocument>

namespace {
QString childText(const QDomElement& parent, const QString& name)
{
    const QDomElement child = parent.firstChildElement(name);
    return child.isNull() ? QString() : child.text();
}

QDomElement textElement(QDomDocument& doc, const QString& name, const QString& text)
{
    QDomElement element = doc.createElement(name);
    // Empty text still yields the element, only without a text node inside.
    if (!text.isEmpty())
        element.appendChild(doc.createTextNode(text));
    return element;
}
} // namespace

QString menuHyphenLine()
{
    return QStringLiteral("------------------------");
}

void TMenuNode::GetSubNode()
{
    Caption = decodeMenuText(childText(Node, QStringLiteral("Caption")));
    cTag = childText(Node, QStringLiteral("cTag")).trimmed();
    bool ok = false;
    const int type = childText(Node, QStringLiteral("iType")).trimmed().toInt(&ok);
    iType = ok ? type : 0;
    cText = splitMenuLines(decodeMenuText(childText(Node, QStringLiteral("cText"))));
    cFunName = childText(Node, QStringLiteral("cFunName")).trimmed();
    cP1 = decodeMenuText(childText(Node, QStringLiteral("cP1")));
    cP2 = decodeMenuText(childText(Node, QStringLiteral("cP2")));
}

void TMenuNode::SetSubNode(QDomDocument& doc)
{
    static const QStringList fieldNames = {
        QStringLiteral("Caption"),  QStringLiteral("cTag"), QStringLiteral("iType"), QStringLiteral("cText"),
        QStringLiteral("cFunName"), QStringLiteral("cP1"),  QStringLiteral("cP2")};
    // Replace old field elements, keep child entries where they are.
    for (const QString& name : fieldNames) {
        // Searches from the start after each removal, since a removed element no longer leads to
        // its siblings; this also clears duplicates of a field.
        for (QDomElement old = Node.firstChildElement(name); !old.isNull();
             old = Node.firstChildElement(name))
            Node.removeChild(old);
    }
    // Taken after the removal, so it is a node that stays. Inserting each field before this same
    // node keeps their order; with nothing left they are appended.
    const QDomNode firstChild = Node.firstChild();
    const QDomElement fields[] = {
        textElement(doc, fieldNames[0], encodeMenuText(Caption)),
        textElement(doc, fieldNames[1], cTag),
        textElement(doc, fieldNames[2], QString::number(iType)),
        textElement(doc, fieldNames[3], encodeMenuText(joinMenuLines(cText))),
        textElement(doc, fieldNames[4], cFunName),
        textElement(doc, fieldNames[5], encodeMenuText(cP1)),
        textElement(doc, fieldNames[6], encodeMenuText(cP2)),
    };
    for (const QDomElement& field : fields) {
        if (firstChild.isNull())
            Node.appendChild(field);
        else
            Node.insertBefore(field, firstChild);
    }
}

bool TMenuNode::HasChildNodes() const
{
    // Fields are child elements too, so only an element named Node counts.
    return !Node.isNull() && !Node.firstChildElement(QStringLiteral("Node")).isNull();
}

QString TMenuNode::GetSendMeg(const QString& Cap, const QString& MStateStr, const QString& AddStateStr,
                              const QString& Text) const
{
    return MakeSendMeg(Cap.isEmpty() ? Caption : Cap, MStateStr.isEmpty() ? cTag : MStateStr, AddStateStr,
                       Text.isEmpty() ? joinMenuLines(cText) : Text);
}

QString TMenuNode::MakeSendMeg(const QString& title, const QString& state, const QString& addState,
                               const QString& body)
{
    // Title "Help", state "1-2" and addState "0" give the header "当前位置：Help--1-2[0]".
    QString fullState = state;
    if (!addState.isEmpty())
        fullState += u'[' + addState + u']';
    return QStringLiteral("当前位置：") + title + QStringLiteral("--") + fullState + QStringLiteral("\r\n") +
           menuHyphenLine() + QStringLiteral("\r\n") + body;
}

bool TMenuNode::GetIntfCls(const TMyIntfList* list)
{
    // Cleared first so that a failed lookup leaves no module from an earlier one.
    MyIntfCls = nullptr;
    if (cFunName.isEmpty() || !list)
        return false;
    MyIntfCls = list->GetTMyIntfCls(cFunName);
    return MyIntfCls != nullptr;
}
