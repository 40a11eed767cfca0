/*
 * Looks for a controller on serial ports 1 to 15 in small steps, one per tick of a 100 ms timer,
 * so the window can repaint and take Cancel in between. Step 1 notes which ports open, step 2
 * picks the next of them, step 3 opens it at the next baud rate and step 4 asks one device ID per
 * tick. After ten IDs the next rate is tried, and after the last rate the next port. The first
 * match ends the search unless SearchAll is set, when matches are gathered in SearchAllString
 * until the ports run out.
 */
#include "commonui/searchcom.h"

#include "common/link/serial_frame.h"
#include "common/link/serial_port.h"
#include "common/util/bits.h"
#include "commonui/messageservice.h"
#include "common/protocol/modelprofile.h"

#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kinovar {

namespace {
constexpr int kLastPort = 15;
constexpr int kProgressMax = 1000;
constexpr int kProbePauseMs = 2;
// Counts empty reads in a row: 30 are allowed and the 31st ends the probe.
constexpr int kProbeMaxEmptyReads = 30;
// A port that never falls silent (some device streaming data) would keep a
// probe, and with it the window, reading for ever; a controller's answer is
// a few characters.
constexpr size_t kProbeMaxChars = 1024;
// baudi counts these from 1, and probeDeviceId() compares it with 5, the length of this list; the
// two must change together.
const char* const kBauds[] = {"9600", "19200", "38400", "57600", "115200"};
}  // namespace

SearchCom::SearchCom(const ModelFamily& family, const QString& exeFolder, QWidget* parent)
    : QDialog(parent), modelWord_(family.modelWord), exeFolder_(exeFolder)
{
    setWindowTitle(QStringLiteral("Search KVR Device"));
    setObjectName(QStringLiteral("SearchCom"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("Progress"));
    progress_->setRange(0, kProgressMax);
    progress_->setValue(0);
    progress_->setTextVisible(false);

    progressLabel_ = new QLabel(QStringLiteral("Progress"), this);
    progressLabel_->setObjectName(QStringLiteral("ProgressLabel"));
    progressLabel_->setAlignment(Qt::AlignCenter);
    QFont bold = progressLabel_->font();
    bold.setBold(true);
    progressLabel_->setFont(bold);
    progressLabel_->setMinimumWidth(300);

    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("Cancel"));
    connect(cancel_, &QPushButton::clicked, this, &SearchCom::Cancel_Click);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progress_);
    layout->addWidget(progressLabel_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    MSComm1.setObjectName(QStringLiteral("MSComm1"));

    // What the window sets when it loads; the start-up window sets its own
    // members afterwards.
    SearchAllString.clear();
    PortNumber = 1;
    Step = 1;
    SearchResult = false;
    AvailablePort = 0;
    BaudNumber = 1;
    StartSearch = true;

    statusTimer_ = new QTimer(this);
    statusTimer_->setObjectName(QStringLiteral("StatusTimer"));
    statusTimer_->setInterval(100);
    connect(statusTimer_, &QTimer::timeout, this, &SearchCom::StatusTimer_Timer);
    // No tick can arrive before control returns to an event loop, so members set right after
    // construction are in place for the first step.
    statusTimer_->start();
}

SearchCom::~SearchCom()
{
    if (MSComm1.isOpen())
        MSComm1.close();
}

// Only clears the flag; the next tick sees it, closes the port and ends the window.
void SearchCom::Cancel_Click() { StartSearch = false; }

void SearchCom::unloadWindow()
{
    statusTimer_->stop();
    if (MSComm1.isOpen())
        MSComm1.close();
    // The dialog code is Rejected after a successful search too, so a caller must look at
    // SearchResult instead.
    done(QDialog::Rejected);
}

void SearchCom::addProgress(int amount)
{
    // QProgressBar ignores a value beyond its range, so without the limit the bar would stop short
    // of its end.
    progress_->setValue(std::min(kProgressMax, progress_->value() + amount));
}

void SearchCom::StatusTimer_Timer()
{
    if (!StartSearch) {
        unloadWindow();
        return;
    }
    switch (Step) {
    case 1: probePort(); break;
    case 2: chooseNextPort(); break;
    case 3: openAtNextBaud(); break;
    case 4: probeDeviceId(); break;
    default: unloadWindow(); break;
    }
}

void SearchCom::probePort()
{
    progressLabel_->setText(QStringLiteral("Checking Port ") + QString::number(PortNumber));
    progress_->setValue(std::min(kProgressMax, PortNumber * 30));
    // The 9600 here serves only to see whether the port opens; the rates to search are set in
    // openAtNextBaud().
    configureSerialPort(MSComm1, PortNumber, 9600, exeFolder_);
    if (openSerialPort(MSComm1)) {
        // Port 1 is bit 0, so port 3 adds 4; with ports 1 and 3 present AvailablePort is 5.
        AvailablePort = BitOr(AvailablePort, ShiftLeft(1, PortNumber - 1));
        MSComm1.close();
    }
    ++PortNumber;
    if (PortNumber > kLastPort) {
        // Step 2 goes through the same numbers again, so the count restarts at 1.
        PortNumber = 1;
        Step = 2;
    }
}

void SearchCom::nextPort()
{
    ++PortNumber;
    // This is also how a SearchAll run ends, with SearchResult still false and the matches in
    // SearchAllString.
    if (PortNumber > kLastPort)
        unloadWindow();
}

void SearchCom::chooseNextPort()
{
    if (AvailablePort == 0) {
        showMessage(this, QStringLiteral("No Port Available!"));
        unloadWindow();
        return;
    }
    // With AvailablePort 5 and port 3, the shift by 2 leaves 1, so the port is taken; port 2 gives
    // 2, whose lowest bit is 0, and is passed over.
    if (BitAnd(ShiftRight(AvailablePort, PortNumber - 1), 1) != 0) {
        progressLabel_->setText(QStringLiteral("Found Port ") + QString::number(PortNumber) +
                                QStringLiteral("."));
        addProgress(30);
        baudi = 1;
        Step = 3;
    } else {
        nextPort();
    }
}

void SearchCom::openAtNextBaud()
{
    addProgress(10);
    FoundBaud = QString::fromLatin1(kBauds[baudi - 1]);
    progressLabel_->setText(QStringLiteral("Trying Port ") + QString::number(PortNumber) +
                            QStringLiteral(", Baud:") + FoundBaud);
    configureSerialPort(MSComm1, PortNumber, FoundBaud.toInt(), exeFolder_);
    if (!openSerialPort(MSComm1)) {
        // The port opened a moment ago and now fails: leave it and go on
        // with the next one.
        Step = 2;
        nextPort();
        return;
    }
    // The port stays open over the next ten ticks, one for each ID, and probeDeviceId() closes it.
    idi = 0;
    Step = 4;
}

void SearchCom::probeDeviceId()
{
    // The ID is sent as two digits, so 7 becomes "07".
    FoundID = (idi < 10 ? QStringLiteral("0") : QString()) + QString::number(idi);
    progressLabel_->setText(QStringLiteral("Trying Port ") + QString::number(PortNumber) +
                            QStringLiteral(", Baud:") + FoundBaud + QStringLiteral(" ID:") + FoundID);
    const std::string frame = SerialCommandFrame(FoundID.toStdString(), "DN");
    writeSerialBytes(MSComm1, QByteArray::fromStdString(frame));

    std::string probe;
    int emptyReads = 0;
    SerialCharReader reader(MSComm1, kProbePauseMs);
    while (emptyReads <= kProbeMaxEmptyReads && probe.size() < kProbeMaxChars) {
        char c = 0;
        const auto r = reader.read(c);
        if (r != SerialCharReader::Result::Char) {
            // A port error reads as silence: the probe of this ID runs out.
            ++emptyReads;
            continue;
        }
        emptyReads = 0;
        // The reply is judged when a line end arrives, on the characters before it. The test for
        // an empty modelWord_ is needed because find() reports an empty word as found in any text.
        if (c == kSerialLineEnd && !modelWord_.empty() && probe.find(modelWord_) != std::string::npos) {
            if (!SearchAll) {
                MSComm1.close();
                SearchResult = true;
                unloadWindow();
                return;
            }
            SearchAllString += QStringLiteral("Found on Com Port:") + QString::number(PortNumber) +
                               QStringLiteral(" Baud:") + FoundBaud + QStringLiteral(" ID:") +
                               FoundID + QStringLiteral("\r\n");
        }
        probe += c;
    }

    ++idi;
    if (idi > 9) {
        // The port is closed before the next step, which configures and opens it afresh at another
        // rate.
        MSComm1.close();
        Step = 3;
        ++baudi;
        // All five rates are done, at most 50 probes for this port. chooseNextPort() sets baudi
        // back to 1 when it takes another one.
        if (baudi > 5) {
            Step = 2;
            nextPort();
        }
    }
}

}  // namespace kinovar
