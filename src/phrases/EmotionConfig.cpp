/*
 * Locates the folder that holds the emoticon configuration and turns its XML into a list of
 * emoticons. findFolder tries the configured folder, then searches downwards from the client
 * folder; read finds the file again through the same case-insensitive lookup, so both agree on
 * what counts as present. An unusable file or a wrong document element yields an empty list, while
 * a single incomplete entry is merely skipped. Nothing is cached, so each read opens the file
 * again.
 */
#include "EmotionConfig.h"

#include "base/AnsiCodec.h"
#include "base/InputFile.h"
#include "base/XmlNesting.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>

const QString EmotionConfig::kFileName = QStringLiteral("EmotionConfig.Xml");

namespace {
// The file as the client names it; a file system that tells case apart may
// hold it under another spelling.
QString configIn(const QString& folder)
{
    // An empty path would make QDir list the current directory, so it is turned away first.
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (name.compare(EmotionConfig::kFileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return {};
}

QString searchBelow(const QString& folder)
{
    // The folder itself is tested before its subfolders, so the upper one wins on each branch. The
    // result is the folder, not the file.
    if (!configIn(folder).isEmpty())
        return folder;
    const QDir dir(folder);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QFileInfo info(dir.filePath(sub));
        if (info.isSymLink())
            continue; // a link back up would never end
        const QString found = searchBelow(info.filePath());
        if (!found.isEmpty())
            return found;
    }
    return {};
}
} // namespace

QString EmotionConfig::findFolder(const QString& cEmotionsPath, const QString& clientFolder)
{
    if (!configIn(cEmotionsPath).isEmpty())
        return QDir(cEmotionsPath).absolutePath();
    if (clientFolder.isEmpty() || !QFileInfo(clientFolder).isDir())
        return {};
    const QString found = searchBelow(clientFolder);
    return found.isEmpty() ? QString() : QDir(found).absolutePath();
}

QList<Emoticon> EmotionConfig::read(const QString& folder, QString* error)
{
    QList<Emoticon> result;
    const QString path = configIn(folder);
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no %1 in %2").arg(kFileName, folder);
        return result;
    }
    const std::optional<QByteArray> bytes = InputFile::read(path, error, kMaxFileSize);
    if (!bytes)
        return result;
    // The client writes it in its code page and says so; the DOM reads only
    // the Unicode encodings itself.
    const QByteArray head = bytes->left(100).toLower();
    // The XML declaration stands at the very start, so the first 100 bytes are enough to find the
    // encoding name; they were lower-cased so that "GB2312" matches too.
    const bool chinese = head.contains("gb2312") || head.contains("gbk") || head.contains("gb18030");
    const QString text = chinese ? fromAnsi(*bytes) : QString::fromUtf8(*bytes);
    QDomDocument doc;
    QString message;
    int line = 0;
    if (!XmlNesting::within(text, 16) || !doc.setContent(text, &message, &line)) {
        if (error)
            *error = QStringLiteral("%1 is not a readable XML file (line %2)").arg(path).arg(line);
        return result;
    }
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("xparam")) {
        if (error)
            *error = QStringLiteral("%1: the document element is not \"xparam\"").arg(path);
        return result;
    }
    const QDir dir(QFileInfo(path).absolutePath());
    for (QDomElement item = root.firstChildElement(QStringLiteral("Item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("Item"))) {
        const QDomElement file = item.firstChildElement(QStringLiteral("FixedFile"));
        const QDomElement shortCut = item.firstChildElement(QStringLiteral("ShortCut"));
        const QDomElement meaning = item.firstChildElement(QStringLiteral("Meaning"));
        if (file.isNull() || shortCut.isNull() || meaning.isNull())
            continue;
        // The image must lie in the folder: a name that climbs out of it
        // ("..\\..\\x") is not the client's.
        const QString name = file.text().trimmed().replace(u'\\', u'/');
        // cleanPath resolves ".." before the prefix is compared. In folder /c/emo, "a\1.gif"
        // becomes /c/emo/a/1.gif and passes, while "../emo2/1.gif" becomes /c/emo2/1.gif and
        // fails, thanks to the slash added to the prefix.
        const QString image = QDir::cleanPath(dir.filePath(name));
        if (name.isEmpty() || !image.startsWith(dir.absolutePath() + u'/') || !QFileInfo(image).isFile())
            continue;
        result.append({image, shortCut.text(), meaning.text()});
    }
    return result;
}
