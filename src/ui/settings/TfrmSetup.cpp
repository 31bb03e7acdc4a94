#include "TfrmSetup.h"

#include "base/MessageBoxes.h"
#include "records/TMyComm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
QSpinBox* spinner(const SetupForm::Range& range, const QString& suffix = {})
{
    auto* box = new QSpinBox;
    box->setRange(static_cast<int>(range.minimum), static_cast<int>(range.maximum));
    box->setSuffix(suffix);
    return box;
}

QDoubleSpinBox* percentSpinner(const SetupForm::Range& range)
{
    auto* box = new QDoubleSpinBox;
    box->setRange(range.minimum, range.maximum);
    box->setDecimals(2);
    box->setSuffix(QStringLiteral("%"));
    return box;
}

// A value the store holds outside the spinner's range is shown as it is
// rather than cut to the range, so that saving does not change it unasked.
void showValue(QSpinBox* box, const SetupForm::Range& range, int value)
{
    box->setRange(std::min(static_cast<int>(range.minimum), value),
                  std::max(static_cast<int>(range.maximum), value));
    box->setValue(value);
}

void showValue(QDoubleSpinBox* box, const SetupForm::Range& range, double value)
{
    box->setRange(std::min(range.minimum, value), std::max(range.maximum, value));
    box->setValue(value);
}

QPlainTextEdit* textBox(int lines)
{
    auto* box = new QPlainTextEdit;
    box->setTabChangesFocus(true);
    box->setMinimumHeight(box->fontMetrics().lineSpacing() * lines + 12);
    return box;
}

// Buttons that put their own caption into a reply template at the caret.
QList<QPushButton*> fieldButtons(const QStringList& captions, QHBoxLayout* row)
{
    QList<QPushButton*> buttons;
    for (const QString& caption : captions) {
        auto* button = new QPushButton(caption);
        button->setAutoDefault(false);
        row->addWidget(button);
        buttons << button;
    }
    row->addStretch();
    return buttons;
}
} // namespace

TfrmSetup::TfrmSetup(TMyComm& comm, IMyDbClsInt& store, QWidget* parent)
    : QDialog(parent), m_comm(comm), m_store(store)
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("系统设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    createWidgets();
    connectSignals();
    load(SetupForm::read(m_comm));
}

void TfrmSetup::createWidgets()
{
    m_pages = new QTabWidget;

    // "基本设置"
    auto* basic = new QWidget;
    auto* basicForm = new QFormLayout(basic);
    m_seftStudy = new QCheckBox(QStringLiteral("是否启用自动学习功能"));
    basicForm->addRow(m_seftStudy);
    m_qCount = spinner(SetupForm::kQCount);
    basicForm->addRow(QStringLiteral("智能提示最大显示数量："), m_qCount);
    // Kept for the stored value; the dialog does not offer it.
    m_qSunCount = spinner(SetupForm::kQSunCount);
    m_qSunCount->setParent(basic);
    m_qSunCount->hide();
    m_maxQKey = spinner(SetupForm::kMaxQKey);
    basicForm->addRow(QStringLiteral("查询关键字的最大数量："), m_maxQKey);
    m_pageMaxCount = spinner(SetupForm::kPageMaxCount);
    basicForm->addRow(QStringLiteral("分页最大显示记录数量："), m_pageMaxCount);
    m_reGetClsInfoDay = spinner(SetupForm::kReGetClsInfoDay, QStringLiteral(" 天"));
    basicForm->addRow(QStringLiteral("买家信息自动更新周期："), m_reGetClsInfoDay);
    m_sendType = new QComboBox;
    m_sendType->addItems({QStringLiteral("鼠标右击发送"), QStringLiteral("鼠标双击发送")});
    basicForm->addRow(QStringLiteral("快捷语发送方式："), m_sendType);
    auto* emotionsRow = new QHBoxLayout;
    m_emotionsPath = new QLineEdit;
    m_browseEmotions = new QPushButton(QStringLiteral("浏览..."));
    m_browseEmotions->setAutoDefault(false);
    emotionsRow->addWidget(m_emotionsPath, 1);
    emotionsRow->addWidget(m_browseEmotions);
    basicForm->addRow(QStringLiteral("旺旺表情文件目录："), emotionsRow);
    m_sleepClose = spinner(SetupForm::kSleepClose, QStringLiteral(" 秒"));
    basicForm->addRow(QStringLiteral("自动关闭对话延时："), m_sleepClose);
    m_pages->addTab(basic, QStringLiteral("基本设置"));

    // "个性设置"
    auto* personal = new QWidget;
    auto* personalForm = new QFormLayout(personal);
    m_openQQInf = new QCheckBox(QStringLiteral("开启向腾讯QQ发送快捷语功能"));
    m_autoShortWordShow = new QCheckBox(QStringLiteral("有新消息时，自动显示智能提示窗体快捷语设置窗体"));
    m_autoRecListShow = new QCheckBox(QStringLiteral("有新消息时，自动显示智能提示窗体"));
    m_autoShortWordHide = new QCheckBox(QStringLiteral("自动隐藏快捷语设置窗体"));
    m_autoRecListHide = new QCheckBox(QStringLiteral("自动隐藏智能提示窗体"));
    for (QCheckBox* box :
         {m_openQQInf, m_autoShortWordShow, m_autoRecListShow, m_autoShortWordHide, m_autoRecListHide})
        personalForm->addRow(box);
    m_maxHideTime = spinner(SetupForm::kMaxHideTime, QStringLiteral(" 秒"));
    personalForm->addRow(QStringLiteral("自动隐藏窗体间隔："), m_maxHideTime);
    auto* creditRow = new QHBoxLayout;
    m_minCredit = percentSpinner(SetupForm::kMinCredit);
    m_sound = new QCheckBox(QStringLiteral("声音提示"));
    creditRow->addWidget(m_minCredit);
    creditRow->addWidget(m_sound);
    creditRow->addStretch();
    personalForm->addRow(QStringLiteral("差评师报警设置：好评率小于"), creditRow);
    m_pages->addTab(personal, QStringLiteral("个性设置"));

    // "物流查询设置"
    auto* logistics = new QWidget;
    auto* logisticsBox = new QVBoxLayout(logistics);
    m_autoWL = new QCheckBox(QStringLiteral("是否立即发送"));
    logisticsBox->addWidget(m_autoWL);
    logisticsBox->addWidget(new QLabel(QStringLiteral("发送格式：")));
    m_autoWLFormat = textBox(5);
    logisticsBox->addWidget(m_autoWLFormat, 1);
    auto* wlRow = new QHBoxLayout;
    m_wlFields = fieldButtons({QStringLiteral("[交易号]"), QStringLiteral("[运单号]"),
                               QStringLiteral("[物流名称]"), QStringLiteral("[物流状态]")},
                              wlRow);
    logisticsBox->addLayout(wlRow);
    m_pages->addTab(logistics, QStringLiteral("物流查询设置"));

    // "地址核对设置"
    auto* address = new QWidget;
    auto* addressBox = new QVBoxLayout(address);
    m_showWaitBuyerPay = new QCheckBox(QStringLiteral("核对地址时是否查询未付款订单"));
    m_autoCheckAdd = new QCheckBox(QStringLiteral("是否立即发送"));
    addressBox->addWidget(m_showWaitBuyerPay);
    addressBox->addWidget(m_autoCheckAdd);
    addressBox->addWidget(new QLabel(QStringLiteral("发送格式：")));
    m_autoCheckAddFormat = textBox(5);
    addressBox->addWidget(m_autoCheckAddFormat, 1);
    auto* addressRow = new QHBoxLayout;
    m_addressFields =
        fieldButtons({QStringLiteral("[交易号]"), QStringLiteral("[姓名]"), QStringLiteral("[地址]"),
                      QStringLiteral("[邮编]"), QStringLiteral("[电话]"), QStringLiteral("[手机]")},
                     addressRow);
    addressBox->addLayout(addressRow);
    m_pages->addTab(address, QStringLiteral("地址核对设置"));

    // "智能库设置"
    auto* knowledge = new QWidget;
    auto* knowledgeBox = new QVBoxLayout(knowledge);
    knowledgeBox->addWidget(new QLabel(QStringLiteral("客户问题中包含下列字符则不加入智能库：")));
    m_advisoryExclusions = textBox(4);
    knowledgeBox->addWidget(m_advisoryExclusions, 1);
    knowledgeBox->addWidget(new QLabel(QStringLiteral("答复中包含下列字符则不加入智能库：")));
    m_answerExclusions = textBox(4);
    knowledgeBox->addWidget(m_answerExclusions, 1);
    m_pages->addTab(knowledge, QStringLiteral("智能库设置"));

    // "自动回复设置"
    auto* autoReply = new QWidget;
    auto* autoForm = new QFormLayout(autoReply);
    m_autoSendMinPP = percentSpinner(SetupForm::kAutoSendMinPP);
    autoForm->addRow(QStringLiteral("自动发送时最小匹配度："), m_autoSendMinPP);
    m_autoSendMinWeight = spinner(SetupForm::kAutoSendMinWeight);
    autoForm->addRow(QStringLiteral("自动发送时最小相似度："), m_autoSendMinWeight);
    m_autoAddHand = textBox(2);
    autoForm->addRow(QStringLiteral("自动回复时自动头部添加字符："), m_autoAddHand);
    m_autoAddEnd = textBox(2);
    autoForm->addRow(QStringLiteral("自动回复时自动尾部添加字符："), m_autoAddEnd);
    m_noFindSend = textBox(3);
    autoForm->addRow(QStringLiteral("未找到符合条件时发送内容："), m_noFindSend);
    m_pages->addTab(autoReply, QStringLiteral("自动回复设置"));

    // "来客管家设置": nothing to set yet.
    auto* visitors = new QWidget;
    m_pages->addTab(visitors, QStringLiteral("来客管家设置"));
    m_pages->setTabEnabled(m_pages->count() - 1, false);

    m_save = new QPushButton(QStringLiteral("保存(&S)"));
    m_cancel = new QPushButton(QStringLiteral("退出(&C)"));
    m_restore = new QPushButton(QStringLiteral("还原默认设置(&R)"));
    m_save->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_restore);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    resize(700, 460);
}

void TfrmSetup::connectSignals()
{
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_restore, &QPushButton::clicked, this, [this] { restoreDefaults(); });
    connect(m_browseEmotions, &QPushButton::clicked, this, [this] { browseEmotions(); });
    for (QPushButton* button : m_wlFields)
        connect(button, &QPushButton::clicked, this, [this, button] {
            m_autoWLFormat->insertPlainText(button->text());
            m_autoWLFormat->setFocus();
        });
    for (QPushButton* button : m_addressFields)
        connect(button, &QPushButton::clicked, this, [this, button] {
            m_autoCheckAddFormat->insertPlainText(button->text());
            m_autoCheckAddFormat->setFocus();
        });
}

void TfrmSetup::load(const SetupValues& v)
{
    m_seftStudy->setChecked(v.bIsSeftStudy);
    showValue(m_qCount, SetupForm::kQCount, v.QCount);
    showValue(m_qSunCount, SetupForm::kQSunCount, v.QSunCount);
    showValue(m_maxQKey, SetupForm::kMaxQKey, v.iMaxQKey);
    showValue(m_pageMaxCount, SetupForm::kPageMaxCount, v.iPageMaxCount);
    showValue(m_reGetClsInfoDay, SetupForm::kReGetClsInfoDay, v.iReGetClsInfoDay);
    m_sendType->setCurrentIndex(v.iSendType == 0 || v.iSendType == 1 ? v.iSendType : -1);
    m_emotionsPath->setText(v.cEmotionsPath);
    showValue(m_sleepClose, SetupForm::kSleepClose, v.iSleepCloseSeconds);
    m_openQQInf->setChecked(v.bOpenQQInf);
    m_autoShortWordShow->setChecked(v.bAutoShortWordShow);
    m_autoRecListShow->setChecked(v.bAutoRecListShow);
    m_autoShortWordHide->setChecked(v.bAutoShortWordHide);
    m_autoRecListHide->setChecked(v.bAutoRecListHide);
    showValue(m_maxHideTime, SetupForm::kMaxHideTime, v.iMaxHideTime);
    showValue(m_minCredit, SetupForm::kMinCredit, v.fMinCredit);
    m_sound->setChecked(v.bSound);
    m_autoWL->setChecked(v.bAutoWL);
    m_autoWLFormat->setPlainText(v.cAutoWLFormat);
    m_showWaitBuyerPay->setChecked(v.bShowWAITBUYERPAY);
    m_autoCheckAdd->setChecked(v.bAutoCheckAdd);
    m_autoCheckAddFormat->setPlainText(v.cAutoCheckAddFormat);
    m_advisoryExclusions->setPlainText(v.advisoryExclusions);
    m_answerExclusions->setPlainText(v.answerExclusions);
    showValue(m_autoSendMinPP, SetupForm::kAutoSendMinPP, v.iAutoSendMinPP);
    showValue(m_autoSendMinWeight, SetupForm::kAutoSendMinWeight, v.iAutoSendMinWeight);
    m_autoAddHand->setPlainText(v.cAutoAdd_Hand);
    m_autoAddEnd->setPlainText(v.cAutoAdd_End);
    m_noFindSend->setPlainText(v.cNoFindSend);
}

SetupValues TfrmSetup::values() const
{
    SetupValues v = SetupForm::read(m_comm); // what the dialog does not show keeps its value
    v.bIsSeftStudy = m_seftStudy->isChecked();
    v.QCount = m_qCount->value();
    v.QSunCount = m_qSunCount->value();
    v.iMaxQKey = m_maxQKey->value();
    v.iPageMaxCount = m_pageMaxCount->value();
    v.iReGetClsInfoDay = m_reGetClsInfoDay->value();
    // Taken only when one of the two ways is chosen.
    if (m_sendType->currentIndex() == 0 || m_sendType->currentIndex() == 1)
        v.iSendType = m_sendType->currentIndex();
    v.cEmotionsPath = m_emotionsPath->text();
    v.iSleepCloseSeconds = m_sleepClose->value();
    v.bOpenQQInf = m_openQQInf->isChecked();
    v.bAutoShortWordShow = m_autoShortWordShow->isChecked();
    v.bAutoRecListShow = m_autoRecListShow->isChecked();
    v.bAutoShortWordHide = m_autoShortWordHide->isChecked();
    v.bAutoRecListHide = m_autoRecListHide->isChecked();
    v.iMaxHideTime = m_maxHideTime->value();
    v.fMinCredit = m_minCredit->value();
    v.bSound = m_sound->isChecked();
    v.bAutoWL = m_autoWL->isChecked();
    v.cAutoWLFormat = m_autoWLFormat->toPlainText();
    v.bShowWAITBUYERPAY = m_showWaitBuyerPay->isChecked();
    v.bAutoCheckAdd = m_autoCheckAdd->isChecked();
    v.cAutoCheckAddFormat = m_autoCheckAddFormat->toPlainText();
    v.advisoryExclusions = m_advisoryExclusions->toPlainText();
    v.answerExclusions = m_answerExclusions->toPlainText();
    v.iAutoSendMinPP = std::trunc(m_autoSendMinPP->value());
    v.iAutoSendMinWeight = m_autoSendMinWeight->value();
    v.cAutoAdd_Hand = m_autoAddHand->toPlainText();
    v.cAutoAdd_End = m_autoAddEnd->toPlainText();
    v.cNoFindSend = m_noFindSend->toPlainText();
    return v;
}

bool TfrmSetup::save()
{
    QString message;
    switch (SetupForm::save(values(), m_comm, m_store, &message)) {
    case SetupForm::Saved::Saved:
        ShowMeg(kMegInfo, message);
        accept();
        return true;
    case SetupForm::Saved::Rejected:
    case SetupForm::Saved::Failed:
        ShowMeg(kMegWarning, message);
        break;
    }
    return false;
}

void TfrmSetup::restoreDefaults()
{
    if (AskMeg(QStringLiteral("是否确定将所有的参数设置还原成默认设置？")) != mrYes)
        return;
    if (!SetupForm::restoreDefaults(m_comm, m_store)) {
        ShowMeg(kMegWarning, QStringLiteral("还原设置失败！"));
        return;
    }
    load(SetupForm::read(m_comm));
    ShowMeg(kMegInfo, QStringLiteral("还原设置成功！"));
}

void TfrmSetup::browseEmotions()
{
    const QString start =
        QFileInfo(m_emotionsPath->text()).isDir() ? m_emotionsPath->text() : QDir::homePath();
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("请选择旺旺表情文件目录"), start,
        QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly | QFileDialog::DontResolveSymlinks);
    if (!folder.isEmpty())
        m_emotionsPath->setText(QDir::toNativeSeparators(folder));
}
