#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

// The start-up picture: borderless, centred, fading in, with the version at
// the upper right, a moving progress bar and the current start-up step.
class TfrmSplash : public QWidget
{
public:
    explicit TfrmSplash(QWidget* parent = nullptr);

    // Shows the splash at once (painted before the caller goes on).
    void showSplash(const QString& version);
    // The status line; set only while the splash is shown.
    void setStatus(const QString& text);
    QString status() const;
    QString version() const;

    static constexpr int kWidth = 383;
    static constexpr int kHeight = 256;
    static constexpr double kFullOpacity = 195.0 / 255.0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* lblVar = nullptr;
    QLabel* lblMeg = nullptr;
    QProgressBar* m_progress = nullptr;
    QTimer* m_fade = nullptr;
    QPixmap m_picture;
};
