#pragma once

#include "base/Clock.h"
#include "base/MessageBoxes.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A fresh program home folder (with Menu/ and log/) for one test; GetSoftPath
// and a new global MyComm point at it, and message boxes are recorded.
class HomeFolderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString home() const; // with trailing '/'
    QString writeFile(const QString& relativePath, const QByteArray& bytes) const;
    RecordingMessageHandler& messages() { return *m_messages; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<RecordingMessageHandler> m_messages;
};

// Installs a manual clock for the lifetime of the object.
class ScopedManualClock
{
public:
    explicit ScopedManualClock(const QDateTime& start);
    ~ScopedManualClock();
    ManualClock& clock() { return *m_clock; }

private:
    std::shared_ptr<ManualClock> m_clock;
};

// Path of a file under the calling test folder's data/ directory.
QString testDataPath(const char* dataDir, const QString& name);
QByteArray readFileBytes(const QString& path);
