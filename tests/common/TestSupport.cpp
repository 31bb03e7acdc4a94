/*
 * Gives tests a temporary program folder with its own MyComm, a recording message handler, a
 * manual clock for one scope and small file helpers. SetUp makes the folder first because home()
 * reads its path, and TearDown drops MyComm before the folder is deleted. The handler and the
 * clock are installed globally, so both are replaced again afterwards.
 */
#include "TestSupport.h"

#include "base/AppPaths.h"
#include "records/TMyComm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void HomeFolderTest::SetUp()
{
    m_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_dir->isValid());
    ASSERT_TRUE(ensureHomeFolders(home()));
    setSoftPath(home());
    MyComm = std::make_unique<TMyComm>();
    MyComm->SetHomeFolder(home());
    m_messages = std::make_shared<RecordingMessageHandler>();
    installMessageHandler(m_messages);
}

void HomeFolderTest::TearDown()
{
    MyComm.reset();
    // A new recorder takes over from the test's own, so message boxes raised between tests are
    // still recorded.
    installMessageHandler(std::make_shared<RecordingMessageHandler>());
    m_dir.reset();
}

QString HomeFolderTest::home() const
{
    return withTrailingSlash(m_dir->path());
}

QString HomeFolderTest::writeFile(const QString& relativePath, const QByteArray& bytes) const
{
    const QString path = home() + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    file.write(bytes);
    return path;
}

ScopedManualClock::ScopedManualClock(const QDateTime& start) : m_clock(std::make_shared<ManualClock>(start))
{
    installClock(m_clock);
}

ScopedManualClock::~ScopedManualClock()
{
    installClock(nullptr);
}

QString testDataPath(const char* dataDir, const QString& name)
{
    return QString::fromUtf8(dataDir) + u'/' + name;
}

QByteArray readFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
