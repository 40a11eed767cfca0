/*
 * Shows the start window where the operator picks USB or RS-485 and the serial settings, and
 * passes the choice on through the shared session. The constructor fills the three lists and then
 * selects the entries saved in commsetup.ini. A search runs in a modal scanner and, when it looks
 * for one device, writes what it found back into the lists. The RS-485 button is the step that
 * saves the lists, copies them into the session and runs the launcher; the USB button leaves the
 * serial settings alone.
 */
#include "commonui/commtype.h"

#include "common/link/commsetup_file.h"
#include "commonui/messageservice.h"
#include "common/engines/session/devicesession.h"
#include "common/protocol/modelprofile.h"
#include "commonui/frmselect.h"
#include "commonui/programend.h"
#include "commonui/searchcom.h"

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>

namespace kinovar {

namespace {

// Entries keep the order of the vector, so a list index equals the entry's position there.
// runSearch relies on this when it selects a port by number.
QComboBox* makeList(QWidget* parent, const char* name, const std::vector<std::string>& entries)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(false);  // accepts only its own entries
    for (const auto& e : entries)
        box->addItem(QString::fromStdString(e));
    return box;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The match is on the exact text, case included. A text the list does not hold gives -1 and leaves
// the current choice standing, so an outdated or empty saved value cannot blank the list.
void selectEntry(QComboBox* box, const std::string& entry)
{
    const int i = box->findText(QString::fromStdString(entry));
    if (i >= 0)
        box->setCurrentIndex(i);
}

}  // namespace

CommType::CommType(PanelApp& app, QWidget* parent) : QWidget(parent, Qt::Window), app_(app)
{
    setObjectName(QStringLiteral("CommType"));
    setWindowTitle(QString::fromStdString(app_.family.windowTitle));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    // This has to come before the version label below, which takes its text from the session and
    // not from app_.
    app_.session.SoftwareVersion = app_.softwareVersion;

    auto* title = new QLabel(QString::fromStdString(app_.family.seriesTitle), this);
    title->setObjectName(QStringLiteral("Label1"));
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    title->setFont(big);
    auto* version = new QLabel(QStringLiteral("V") + app_.session.SoftwareVersion, this);
    version->setObjectName(QStringLiteral("Label4"));

    auto* usb = makeButton(this, "Command1", QStringLiteral("USB"));
    usb->setMinimumSize(120, 60);
    auto* rs485 = makeButton(this, "Command25", QStringLiteral("RS-485"));
    rs485->setMinimumSize(120, 60);

    auto* serialHeading = new QLabel(QStringLiteral("Serial Settings"), this);
    serialHeading->setObjectName(QStringLiteral("Label2"));
    combo_ = makeList(this, "combo", portEntries());
    baudCom_ = makeList(this, "baudCom", baudEntries());
    deviceIdCombo_ = makeList(this, "DeviceIDCombo", deviceIdEntries());
    auto* portLabel = new QLabel(QStringLiteral("COM Port:"), this);
    auto* baudLabel = new QLabel(QStringLiteral("Baud Rate:"), this);
    auto* idLabel = new QLabel(QStringLiteral("Device ID:"), this);
    portLabel->setBuddy(combo_);
    baudLabel->setBuddy(baudCom_);
    idLabel->setBuddy(deviceIdCombo_);
    auto* search = makeButton(this, "SearchQDL", QStringLiteral("Search"));
    auto* searchAll = makeButton(this, "SearchAllQDL", QStringLiteral("Search All"));
    auto* exitButton = makeButton(this, "Close", QStringLiteral("Exit"));

    auto* serial = new QGridLayout;
    serial->addWidget(serialHeading, 0, 0, 1, 2);
    serial->addWidget(portLabel, 1, 0);
    serial->addWidget(combo_, 1, 1);
    serial->addWidget(baudLabel, 2, 0);
    serial->addWidget(baudCom_, 2, 1);
    serial->addWidget(idLabel, 3, 0);
    serial->addWidget(deviceIdCombo_, 3, 1);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(search);
    searchRow->addWidget(searchAll);
    serial->addLayout(searchRow, 4, 0, 1, 2);

    auto* links = new QHBoxLayout;
    links->addWidget(usb);
    links->addLayout(serial);
    links->addWidget(rs485);

    auto* layout = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(title);
    titleRow->addStretch();
    titleRow->addWidget(version);
    layout->addLayout(titleRow);
    layout->addLayout(links);
    layout->addWidget(exitButton, 0, Qt::AlignRight);
    // The window takes the layout's size hint and cannot be resized by the operator; a longer
    // title or caption widens it by itself.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(usb, &QPushButton::clicked, this, &CommType::Command1_Click);
    connect(rs485, &QPushButton::clicked, this, &CommType::Command25_Click);
    connect(search, &QPushButton::clicked, this, &CommType::SearchQDL_Click);
    connect(searchAll, &QPushButton::clicked, this, &CommType::SearchAllQDL_Click);
    connect(exitButton, &QPushButton::clicked, this, &CommType::Close_Click);

    // This comes last because it selects entries in the three lists, which must already exist and
    // be filled.
    readCommSetupFile();
}

void CommType::showEvent(QShowEvent* event)
{
    // A show event arrives each time the window is shown, so the flag limits the centring to the
    // first one and a place the operator has since chosen is kept. For example, a centre at x 960
    // and a width of 400 put the left edge at 760.
    if (!placed_) {
        placed_ = true;
        if (QScreen* s = screen())
            move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    QWidget::showEvent(event);
}

void CommType::readCommSetupFile()
{
    const CommSetup setup = readCommSetup(app_.session.exePath(QStringLiteral("commsetup.ini")).toStdString());
    selectEntry(combo_, setup.port);
    selectEntry(baudCom_, setup.baud);
    selectEntry(deviceIdCombo_, setup.deviceId);
}

void CommType::SaveCommSetup()
{
    // The visible texts are stored, not the indexes, because selectEntry looks the entries up by
    // text on the next start. Saved values thus survive a change in the order of a list.
    const CommSetup setup{combo_->currentText().toStdString(), baudCom_->currentText().toStdString(),
                          deviceIdCombo_->currentText().toStdString()};
    writeCommSetup(app_.session.exePath(QStringLiteral("commsetup.ini")).toStdString(), setup);
}

void CommType::Command1_Click()
{
    // The link type is set before the call because runUsbChoice receives the whole app and with it
    // this session.
    app_.session.LinkType = DeviceSession::LinkUsb;
    runUsbChoice(this, app_);
}

void CommType::Command25_Click()
{
    // The settings are saved before the launcher opens, so they are kept however its run ends.
    SaveCommSetup();
    DeviceSession& session = app_.session;
    session.LinkType = DeviceSession::LinkRs485;
    session.BaudText = baudCom_->currentText();
    session.DeviceAddress = deviceIdCombo_->currentText();
    // The session holds the port as a number while the list shows a text, hence the conversion.
    // All session fields are filled before makeLauncher runs, so the launcher can rely on them
    // from its construction on.
    session.ComPort = portNumberOfEntry(combo_->currentText());
    std::unique_ptr<QDialog> launcher(app_.makeLauncher(this));
    // exec blocks until the launcher closes, and the unique_ptr then deletes it. Without that, a
    // dialog parented to this window would stay in memory until the window itself went, one more
    // for each press.
    launcher->exec();
}

void CommType::runSearch(bool all)
{
    app_.session.BaudText = baudCom_->currentText();
    // The scanner lives on the stack, so its result fields can still be read after exec has
    // returned. Its inputs have to be set before exec, which blocks until the dialog closes.
    SearchCom scanner(app_.family, app_.session.exeFolder());
    scanner.StartSearch = false;
    scanner.SearchResult = false;
    scanner.PortNumber = 1;
    scanner.AddressID = deviceIdCombo_->currentText();
    scanner.StartSearch = true;
    scanner.SearchAll = all;
    scanner.exec();

    if (!all) {
        if (scanner.SearchResult) {
            // Ports count from 1 and list indexes from 0, so port 3 selects index 2. This holds
            // only while the port list begins with port 1 and leaves no number out.
            combo_->setCurrentIndex(scanner.PortNumber - 1);
            // Only the lists change here. The found port and device ID reach the session, and all
            // three values the setup file, when RS-485 is pressed.
            selectEntry(baudCom_, scanner.FoundBaud.toStdString());
            selectEntry(deviceIdCombo_, scanner.FoundID.toStdString());
            showMessage(this, app_.searchFoundModel + QStringLiteral(" Found on Port:") +
                                  QString::number(scanner.PortNumber) + QStringLiteral(" Baud:") +
                                  scanner.FoundBaud + QStringLiteral(" ID:") + scanner.FoundID);
        } else {
            // A program may supply its own text for this case; an empty one selects the general
            // message.
            showMessage(this, app_.searchNotFoundMessage.isEmpty()
                                  ? QStringLiteral("Device not found!  Please check wiring and power inputs")
                                  : app_.searchNotFoundMessage);
        }
    } else if (!scanner.SearchAllString.isEmpty()) {
        // A search for all devices leaves the lists as they are, since several may answer, and
        // only shows the scanner's collected text. An empty text counts as nothing found.
        showMessage(this, scanner.SearchAllString);
    } else {
        showMessage(this, QStringLiteral("No device found!"));
    }
}

void CommType::SearchQDL_Click() { runSearch(false); }
void CommType::SearchAllQDL_Click() { runSearch(true); }

void CommType::Close_Click() { endProgram(); }

}  // namespace kinovar
