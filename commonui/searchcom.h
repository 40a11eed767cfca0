#pragma once
// The serial port scanner: probes the ports for opening, then every port
// that opened at each baud rate and device IDs "00" to "09" with "DN", one
// step per tick of its timer, looking for a reply that holds the family's
// model word.
#include <QDialog>
#include <QSerialPort>
#include <QString>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kinovar {

struct ModelFamily;

class SearchCom : public QDialog {
    Q_OBJECT
public:
    // Ports are looked up in exeFolder's ports/ map.
    SearchCom(const ModelFamily& family, const QString& exeFolder, QWidget* parent = nullptr);
    ~SearchCom() override;

    // Shared with the start-up window, which sets the first ones before the
    // scan and reads the results after it.
    bool SearchResult = false;
    bool StartSearch = false;
    bool SearchAll = false;
    int16_t PortNumber = 1;
    QString AddressID;
    int32_t AvailablePort = 0;
    int16_t Step = 1;
    QString BaudString;
    int16_t BaudNumber = 1;
    QString FoundID;
    QString FoundBaud;
    int16_t baudi = 1;
    int16_t idi = 0;
    QString SearchAllString;

public slots:
    void StatusTimer_Timer();
    void Cancel_Click();

private:
    void unloadWindow();
    void addProgress(int amount);
    void probePort();
    void chooseNextPort();
    void openAtNextBaud();
    void probeDeviceId();
    void nextPort();

    std::string modelWord_;
    QString exeFolder_;
    QProgressBar* progress_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* statusTimer_ = nullptr;
    QSerialPort MSComm1;
};

}  // namespace kinovar
