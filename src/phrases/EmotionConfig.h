#pragma once

#include <QList>
#include <QString>

// One emoticon of the chat client: its image, the text code that stands for
// it in a message, and what it means.
struct Emoticon
{
    QString imageFile; // absolute path
    QString shortCut;
    QString meaning;
};

// The chat client's emoticon set, read from its "EmotionConfig.Xml" (never
// written): the phrase dialog shows one button per emoticon and puts its
// text code into the phrase.
class EmotionConfig
{
public:
    static const QString kFileName; // "EmotionConfig.Xml"
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

    // The folder to read: the configured one when it holds the file, else
    // the first folder at or below the chat client's program folder that
    // does (depth first, in the order the file system lists them). Empty
    // when there is none; either folder may be empty.
    static QString findFolder(const QString& cEmotionsPath, const QString& clientFolder);
    // Every complete "Item" (image file, text code and meaning) whose image
    // file exists in the folder, in file order. An unreadable file gives no
    // emoticons and, when asked, the reason.
    static QList<Emoticon> read(const QString& folder, QString* error = nullptr);
};
