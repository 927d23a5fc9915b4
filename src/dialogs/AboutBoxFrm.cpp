// The about box and its two web links.
#include "dialogs/AboutBoxFrm.h"

#include "platform/prompt/Prompt.h"
#include "platform/settings/Settings.h"
#include "platform/net/WebAddress.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <exception>

namespace {

// These keys are also quoted in the tool tips, so the user reads the very name of the setting to
// fill in.
const QString supportPageSetting = QStringLiteral("SupportPageAddress");
const QString webAddressSetting = QStringLiteral("HomePageAddress");

// The parent owns the label and deletes it; the position is in the parent's pixels.
QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, h);
    return l;
}

// A label that sizes itself to its caption from its top-left corner.
void fitToText(QLabel* l)
{
    l->resize(l->sizeHint());
}

// A link as wide as its text, up to the panel's inner edge; a longer address is shown shortened
// and whole in its tool tip.
void fitToLink(QLabel* l, const QFrame* panel)
{
    // With a 2 pixel frame, the 457 wide panel has its inner right edge at 454, so a link at 248
    // gets 454 - 248 - 4 = 202 pixels.
    const int room = panel->contentsRect().right() - l->x() - 4;
    const QFontMetrics metrics(l->font());
    const QString full = l->text();
    // Measured in the label's present font, so makeLink, which changes it, has to run first.
    if (metrics.horizontalAdvance(full) > room) {
        l->setText(metrics.elidedText(full, Qt::ElideMiddle, room));
        l->setToolTip(full);
    }
    // The height never drops below the one the label was created with.
    l->resize(std::min(l->sizeHint().width(), room), std::max(l->sizeHint().height(), l->height()));
}

// For the home page this gives: No home page address is set (setting "HomePageAddress").
QString unsetTip(const QString& what, const QString& setting)
{
    return QStringLiteral("No %1 address is set (setting \"%2\").").arg(what, setting);
}

// Gives a label the look of a link. Blue is set for the active and inactive states only, so a
// disabled link keeps the palette's disabled colour.
void makeLink(QLabel* l, bool enabled)
{
    QFont f = l->font();
    f.setPixelSize(13);
    f.setUnderline(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::Active, QPalette::WindowText, Qt::blue);
    p.setColor(QPalette::Inactive, QPalette::WindowText, Qt::blue);
    l->setPalette(p);
    l->setCursor(Qt::PointingHandCursor);
    l->setEnabled(enabled);
}

} // namespace

// Lays the box out at fixed pixel positions, then lets FormCreate fill in the version details.
// That call comes last because it writes to widgets made here.
TAboutBoxFrm::TAboutBoxFrm(QWidget* owner, Prompt& p, BlockReader reader)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), prompt(p),
      readBlock(std::move(reader))
{
    setObjectName(QStringLiteral("TAboutBoxFrm"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    QFont base = font();
    // Sizes are in pixels, not points, to stay in step with the fixed geometry.
    base.setPixelSize(11);
    setFont(base);
    setFixedSize(506, 295);

    panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setGeometry(24, 16, 457, 225);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);

    ProgramIcon = label(panel, "ProgramIcon", QString(), 16, 24, 135, 150);
    ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/images/logo.png")));
    fitToText(ProgramIcon);

    Version = label(panel, "Version", QStringLiteral("Version"), 192, 48, 35, 13);
    ProductName = label(panel, "ProductName", QStringLiteral("Nom du produit"), 176, 24, 123, 20);
    QFont bold = ProductName->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    ProductName->setFont(bold);
    Copyright = label(panel, "Copyright", QStringLiteral("copyright"), 192, 64, 43, 13);
    emailLabel = label(panel, "emailLabel", QStringLiteral("E-mail : "), 192, 159, 37, 13);
    webLabel = label(panel, "webLabel", QStringLiteral("Web :"), 192, 183, 29, 13);
    fitToText(emailLabel);
    fitToText(webLabel);

    // Each link is live only when its setting holds a web address; a field whose setting is
    // empty says so rather than showing nothing. The links take the width of their text.
    contactFormLink = label(panel, "contactFormLink", QStringLiteral("contact form"), 248, 158, 72, 16);
    // Checked here for the link's look only; openSupportPage reads the setting again at the click.
    const bool support = webAddressUrl(settingText(supportPageSetting)).isValid();
    makeLink(contactFormLink, support);
    fitToLink(contactFormLink, panel);
    if (!support)
        contactFormLink->setToolTip(unsetTip(QStringLiteral("support page"), supportPageSetting));
    // Kept for the life of the box, so that a click opens the address shown even if the setting
    // changes meanwhile.
    webAddress = settingText(webAddressSetting).trimmed();
    webAddressLink = label(panel, "webAddressLink", webAddress.isEmpty() ? QStringLiteral("not set") : webAddress, 248,
                           180, 179, 16);
    // Text that is set but is no web address is still displayed, as a disabled link.
    makeLink(webAddressLink, webAddressUrl(webAddress).isValid());
    fitToLink(webAddressLink, panel);
    if (webAddress.isEmpty()) {
        // Said plainly: nothing there to follow.
        QFont plain = webAddressLink->font();
        plain.setUnderline(false);
        webAddressLink->setFont(plain);
        webAddressLink->setCursor(Qt::ArrowCursor);
        webAddressLink->setToolTip(unsetTip(QStringLiteral("home page"), webAddressSetting));
    }
    // A QLabel has no clicked signal, so the dialog watches both labels' mouse events in
    // eventFilter.
    contactFormLink->installEventFilter(this);
    webAddressLink->installEventFilter(this);

    appIcon = label(panel, "appIcon", QString(), 408, 16, 32, 32);

    commentsMemo = new QPlainTextEdit(panel);
    commentsMemo->setObjectName(QStringLiteral("commentsMemo"));
    commentsMemo->setGeometry(192, 80, 249, 65);
    // From here on the memo is made to pass for plain text on the panel: no editing, frame, scroll
    // bars or focus, and the window's colour behind it.
    commentsMemo->setReadOnly(true);
    commentsMemo->setFrameShape(QFrame::NoFrame);
    commentsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    commentsMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    commentsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    commentsMemo->setFocusPolicy(Qt::NoFocus);
    // The text area's cursor belongs to the viewport; set on the memo itself it would not replace
    // the text cursor.
    commentsMemo->viewport()->setCursor(Qt::ArrowCursor);
    QPalette memo = commentsMemo->palette();
    memo.setColor(QPalette::Base, memo.color(QPalette::Window));
    // The selection stays visible when the memo has no focus.
    memo.setColor(QPalette::Inactive, QPalette::Highlight, memo.color(QPalette::Active, QPalette::Highlight));
    memo.setColor(QPalette::Inactive, QPalette::HighlightedText,
                  memo.color(QPalette::Active, QPalette::HighlightedText));
    commentsMemo->setPalette(memo);

    okButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(408, 256, 75, 25);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    // Centred on the screen, as a box of its own rather than over its owner.
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // On an available area of 1920 by 1040 from 0, 0 the centre is 959, 519, which puts the
        // box at 707, 372.
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    // A failure here is shown, and the box still opens with the texts it has so far.
    try {
        FormCreate();
    } catch (const std::exception& e) {
        prompt.showMessage(QString::fromUtf8(e.what()));
    }
}

TAboutBoxFrm::~TAboutBoxFrm() = default;

// Reads the version block once and takes both the version number and the strings from it. Labels
// are fitted again after their text changes, as they do not resize themselves.
void TAboutBoxFrm::FormCreate()
{
    const VersionBlock block = readBlock();
    Version->setText(formatVersionCaption(readFileVersion(block)));
    fitToText(Version);

    // The application's icon; a program that set none shows its main window's.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull() && parentWidget())
        icon = parentWidget()->window()->windowIcon();
    appIcon->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(32, 32));
    // QIcon may return a pixmap smaller than the 32 by 32 asked for; the label shrinks to it.
    if (!appIcon->pixmap().isNull())
        appIcon->resize(appIcon->pixmap().size());

    // Collected first: appending to an empty memo would drop a leading empty line.
    QStringList lines;
    for (const VersionString& s : readVersionStrings(block)) {
        if (s.key == "Comments") {
            // Splitting an empty text would still yield one empty line.
            if (!s.value.isEmpty())
                lines += s.value.split(QLatin1Char('\n'));
        } else if (s.key == "LegalCopyright") {
            Copyright->setText(s.value);
        } else if (s.key == "ProductName") {
            ProductName->setText(s.value);
        }
    }
    fitToText(Copyright);
    fitToText(ProductName);
    if (!lines.isEmpty())
        commentsMemo->setPlainText(lines.join(QLatin1Char('\n')));
}

// A left button release on a link opens it and goes no further; other events take the dialog's
// normal path.
bool TAboutBoxFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == contactFormLink) {
            openSupportPage();
            return true;
        }
        if (watched == webAddressLink) {
            openWebSite();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBoxFrm::openSupportPage()
{
    // Read afresh, so a setting changed while the box is open counts at once.
    const QUrl url = webAddressUrl(settingText(supportPageSetting));
    if (url.isValid())
        prompt.openWithShell(url.toString());
}

// Passes on the stored text itself, where openSupportPage passes the parsed address. An empty or
// invalid one does nothing.
void TAboutBoxFrm::openWebSite()
{
    // Exactly the address the link stands for (a long one is shown shortened).
    if (webAddressUrl(webAddress).isValid())
        prompt.openWithShell(webAddress);
}
