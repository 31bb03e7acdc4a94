/*
 * Builds the about box: icon, program name, version and web links, all laid out once in the
 * constructor. The version text is put together from build-time macros by the static
 * fileVersion(), which works without a box. The pages handed in are checked one by one, and those
 * that pass are joined into one rich-text label whose links Qt opens in the browser.
 */
#include "TfrmAbart.h"

#include "ui/common/ProgramIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TfrmAbart::TfrmAbart(const QList<std::pair<QString, QString>>& pages, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于我们..."));
    setWindowIcon(ProgramIcon::icon());

    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon::icon().pixmap(48, 48));
    auto* name = new QLabel(QStringLiteral("<b>Verbando</b> 智能客服助手"), this);
    m_version = new QLabel(QStringLiteral("版本：%1").arg(fileVersion()), this);
    m_version->setObjectName(QStringLiteral("lblVer"));
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    QStringList links;
    for (const auto& [caption, address] : pages) {
        const QUrl url(address.trimmed(), QUrl::StrictMode);
        // QUrl lower-cases the scheme, so upper-case spellings pass too; an address without a
        // scheme is dropped.
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            continue;
        // The label reads this text as HTML, so an & or < in the caption or address would be taken
        // as markup if it were not escaped.
        links << QStringLiteral("%1：<a href=\"%2\">%3</a>")
                     .arg(caption.toHtmlEscaped(), QString::fromUtf8(url.toEncoded()).toHtmlEscaped(),
                          url.toDisplayString().toHtmlEscaped());
    }
    m_links = new QLabel(links.join(QStringLiteral("<br>")), this);
    m_links->setObjectName(QStringLiteral("lblLinks"));
    m_links->setTextFormat(Qt::RichText);
    m_links->setOpenExternalLinks(true);
    m_links->setVisible(!links.isEmpty());

    auto* close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(m_version);
    text->addWidget(m_links);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

QString TfrmAbart::fileVersion()
{
    // The + 0 turns a macro defined as empty into zero: major 3, minor 2 and two empty parts give
    // 3.2.0.0. The major number must be set.
    return QString::asprintf("%d.%d.%d.%d", VERBANDO_VERSION_MAJOR, VERBANDO_VERSION_MINOR + 0,
                             VERBANDO_VERSION_PATCH + 0, VERBANDO_VERSION_TWEAK + 0);
}
