/*
 * Searches for matching USB devices and takes the chosen one through to a working session.
 * runUsbChoice builds the dialog, whose constructor already does the search, and runs it when
 * something was listed; cmdOK_Click then opens the device, records its handle, attaches the link
 * and shows the launcher. The steps share app_.session: UsbDeviceIndex has to be set before
 * openChosenDevice, and UsbHandle has to hold the opened handle before recordHandle and the flush.
 * A failed open can fall back on the handle that USBHandle.ini holds.
 */
#include "commonui/frmselect.h"

#include "common/files/textfile.h"
#include "common/link/kinovarcom_api.h"
#include "common/link/usbhandle_file.h"
#include "commonui/messageservice.h"
#include "common/engines/session/devicesession.h"
#include "common/protocol/modelprofile.h"
#include "commonui/programend.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace kinovar {

namespace {

const char* const kOpenFailed =
    "Error opening device. Application is aborting. Reset hardware and try again.";

KinovarComApi& usb() { return KinovarComApi::instance(); }

// The device list shows as chosen only the entry that OK opens. A list view
// makes its first row the keyboard's row when it takes the focus, and keeps
// that row after Ctrl and a click have taken the choice back, in both cases
// without choosing it: its focus frame then looks like a choice that OK would
// refuse. Such a row stops being the keyboard's row; the arrow keys still
// start from the first entry, choosing it.
class DeviceChoiceList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        // The base class goes first: it is what may make the first row current, so a check before
        // it would find nothing to drop.
        QListWidget::focusInEvent(event);
        dropUnchosenCurrent();
    }
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override
    {
        QListWidget::selectionChanged(selected, deselected);
        dropUnchosenCurrent();
    }

private:
    void dropUnchosenCurrent()
    {
        const QModelIndex current = currentIndex();
        if (current.isValid() && !selectionModel()->isSelected(current))
            selectionModel()->clearCurrentIndex();
    }
};

}  // namespace

frmSelect::frmSelect(PanelApp& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("frmSelect"));
    setWindowTitle(QStringLiteral("Select Device"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* label = new QLabel(QStringLiteral("Device:"), this);
    deviceList_ = new DeviceChoiceList(this);
    deviceList_->setObjectName(QStringLiteral("DeviceList"));
    deviceList_->setMinimumWidth(360);
    label->setBuddy(deviceList_);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // A push button in a QDialog is auto-default unless told otherwise, and Enter in the list
    // would then press one of the two.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(deviceList_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &frmSelect::cmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &frmSelect::cmdCancel_Click);

    // openChosenDevice passes this value to the driver as the starting handle. The search comes
    // last because it adds to deviceList_, and found_ keeps its answer for runUsbChoice.
    app_.session.UsbHandle = 1;
    found_ = FindUsbDevices();
}

// Appends without clearing, so a second call on the same window would list the devices twice;
// runUsbChoice builds a new window for each choice.
bool frmSelect::FindUsbDevices()
{
    int32_t count = 0;
    app_.session.UsbResult = static_cast<int16_t>(usb().getNumDevices(count));
    // The count call succeeds with exactly 1, while the open calls further down are judged by any
    // nonzero result.
    if (app_.session.UsbResult != 1)
        return false;
    bool added = false;
    for (int32_t i = 0; i < count; ++i) {
        // A fresh zeroed buffer for each device, so no characters of a longer name read before can
        // remain behind a shorter one.
        std::array<uint8_t, kProductStringBufferSize> buffer{};
        app_.session.UsbResult = static_cast<int16_t>(usb().getProductString(i, buffer.data(), 0));
        const QString product = BytesToString(buffer);
        // usbFilterWord wins over modelWord when it is set. The product string is put in upper
        // case but the filter is not, so a filter with a lower-case letter would match no device.
        const std::string& filter =
            app_.family.usbFilterWord.empty() ? app_.family.modelWord : app_.family.usbFilterWord;
        if (!product.toUpper().contains(QString::fromStdString(filter)))
            continue;
        // Skipped devices still count in i: when devices 0 and 2 match, rows 0 and 1 carry the
        // numbers 0 and 2, so a row is not a device number.
        auto* item = new QListWidgetItem(product + QStringLiteral(" , Index=") + QString::number(i));
        // The device number travels with the entry: a product string may
        // itself hold "=".
        item->setData(Qt::UserRole, i);
        deviceList_->addItem(item);
        added = true;
    }
    return added;
}

// Tries at most twice and reports whether an open gave a nonzero result. The session's UsbHandle
// takes whatever open left in the local handle, even after a failure. The second try needs a
// handle recorded for this device index; without the file or such an entry the first failure
// stands.
bool frmSelect::openChosenDevice()
{
    int32_t handle = app_.session.UsbHandle;
    app_.session.UsbResult = static_cast<int16_t>(usb().open(app_.session.UsbDeviceIndex, handle));
    app_.session.UsbHandle = handle;
    if (app_.session.UsbResult != 0)
        return true;

    // An earlier run may have left the device open: close the handle it
    // recorded and try once more.
    const auto lines = readTextLines(app_.session.exePath(QStringLiteral("USBHandle.ini")).toStdString());
    if (!lines)
        return false;
    const auto stale = recordedUsbHandle(*lines, app_.session.UsbDeviceIndex);
    if (!stale)
        return false;
    usb().close(*stale);
    handle = *stale;
    app_.session.UsbResult = static_cast<int16_t>(usb().open(app_.session.UsbDeviceIndex, handle));
    app_.session.UsbHandle = handle;
    return app_.session.UsbResult != 0;
}

void frmSelect::recordHandle()
{
    const std::string path = app_.session.exePath(QStringLiteral("USBHandle.ini")).toStdString();
    const auto lines = readTextLines(path);
    // A file that cannot be read counts as one without lines, so the first record needs no
    // existing file.
    const auto updated = recordUsbHandle(lines.value_or(std::vector<std::string>{}),
                                         app_.session.UsbDeviceIndex, app_.session.UsbHandle);
    writeTextLines(path, updated);
}

void frmSelect::cmdOK_Click()
{
    const QList<QListWidgetItem*> chosen = deviceList_->selectedItems();
    // Asks for the selected entry, not the current one, which is why DeviceChoiceList keeps the
    // two from differing on screen.
    if (chosen.isEmpty()) {
        showMessage(this, QStringLiteral("Please select a Kinovar device first."));
        return;
    }
    app_.session.UsbDeviceIndex = static_cast<int16_t>(chosen.front()->data(Qt::UserRole).toInt());
    app_.session.UsbResult = static_cast<int16_t>(usb().setTimeouts(app_.usbTimeoutMs, app_.usbTimeoutMs));
    // From here on this window is hidden, so the messages below belong to its parent.
    hide();
    if (!openChosenDevice()) {
        showMessage(parentWidget(), QString::fromLatin1(kOpenFailed));
        done(QDialog::Rejected);
        endProgram();
        return;
    }
    recordHandle();
    usb().flush(app_.session.UsbHandle);
    // The link is attached before the model check because deviceNamesModel sends its "DN" through
    // the session. Without usbDnMustNameModel no query is sent.
    app_.session.attachUsbLink();
    app_.session.setLinkUp(true);
    if (app_.usbDnMustNameModel && !deviceNamesModel()) {
        // Another model of the series: not this program's controller. The
        // device is closed again and the start window stays for a new choice.
        app_.session.closeLink();
        app_.session.setLinkUp(false);
        showMessage(parentWidget(), QStringLiteral("The chosen device is not a ") + app_.searchFoundModel +
                                        QStringLiteral(" controller."));
        done(QDialog::Rejected);
        return;
    }
    done(QDialog::Accepted);

    // The launcher gets the parent as its owner, not this dialog, which is a local of runUsbChoice
    // and goes when exec returns. It is shown without waiting, so WA_DeleteOnClose has to free it.
    QDialog* launcher = app_.makeLauncher(parentWidget());
    launcher->setAttribute(Qt::WA_DeleteOnClose);
    launcher->show();
}

bool frmSelect::deviceNamesModel()
{
    std::string reply;
    // A negative result means the exchange failed. It counts as a wrong model, so a device that
    // does not answer is closed again by cmdOK_Click.
    if (app_.session.SendCommand(std::string("DN"), reply) < 0)
        return false;
    return startsWithModelWord(app_.family, reply);
}

void frmSelect::cmdCancel_Click()
{
    done(QDialog::Rejected);
    endProgram();
}

void runUsbChoice(QWidget* owner, PanelApp& app)
{
    frmSelect select(app, owner);
    if (!select.devicesFound()) {
        // When the USB library itself does not load, its own reason is shown first; the general
        // message follows in either case.
        if (!usb().load())
            showMessage(owner, QString::fromStdString(usb().loadError()));
        showMessage(owner, app.noUsbDeviceMessage.isEmpty()
                               ? QStringLiteral("Error finding USB device. Aborting application.")
                               : app.noUsbDeviceMessage);
        app.session.setLinkUp(false);
        // Here exec waits until the launcher closes, so a unique_ptr can own it, and endProgram
        // runs only afterwards.
        std::unique_ptr<QDialog> launcher(app.makeLauncher(owner));
        launcher->exec();
        endProgram();
        return;
    }
    select.exec();
}

}  // namespace kinovar
