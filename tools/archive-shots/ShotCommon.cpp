/*
 * Helpers the archive screenshot tools share. Recording builds a two-channel record file in memory
 * from synthetic values, and StoreRecording parses such bytes to derive their summary and then
 * imports them into an ArchiveStore. PrepareShots sets the edition, fonts, popup skin and C
 * numeric locale, and SaveShot grabs a widget into an image file. A tool calls PrepareShots once
 * its QApplication exists, then builds and stores recordings and saves its shots.
 */
#include "ShotCommon.h"

#include <QWidget>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Edition.h"
#include "ui/app/PelnixApp.h"
#include "ui/archive/ArchiveMarks.h"
#include "ui/skin/PopupFrameSkin.h"

QByteArray Recording(const char* model, const char* serial, qint64 start, int records, int minutes, int seed,
                     bool alarm) {
    DeviceParameters history;
    const int info = history.Offsets().deviceInfo;
    // Only the characters are copied, at most 9 of the model and 8 of the serial, so longer text
    // is cut rather than rejected.
    std::memcpy(history.Data() + info + DeviceParameters::kInfoModel, model,
                std::min<size_t>(std::strlen(model), 9));
    std::memcpy(history.Data() + info + DeviceParameters::kInfoSerial, serial,
                std::min<size_t>(std::strlen(serial), 8));
    history.SetByte(DeviceParameters::kChannelMask, 0x03);
    history.RebuildEnabledChannels();
    // The interval is stored in seconds, so 5 minutes becomes 300; the timestamps below use the
    // same spacing.
    history.SetBigEndian32(DeviceParameters::kRecordInterval, 60 * minutes);
    for (int k = 0; k < 2; ++k) {
        ChannelConfig c;
        c.rangeLower = -400;
        c.rangeUpper = 800;
        if (alarm) {
            c.alarmEnabled = 1;
            c.alarmUpper = 90;
            c.alarmLower = 30;
        }
        history.SetChannel(k, c);
    }
    HistoryDataSet set;
    set.LoadChannels(history);
    for (int i = 0; i < records; ++i) {
        set.timestamps.push_back(start + 60LL * minutes * i);
        // Values cycle from 4.0 to 7.9 in steps of 0.1, shifted by seed and channel, and with
        // alarm record 50 and every 181st after it get 4.0 added: seed 0, record 50, channel 0
        // gives (250 % 40) / 10 = 1.0, so 5.0 + 4.0 = 9.0.
        for (size_t k = 0; k < set.channels.size(); ++k)
            set.channels[k].values.push_back(4.0 + ((seed * 37 + i * 5 + int(k) * 11) % 40) / 10.0 +
                                             (alarm && i % 181 == 50 ? 4.0 : 0.0));
    }
    set.recordCount = records;
    set.SetRangeAll();
    const std::vector<uint8_t> b = RecordFile::Bytes(set, history);
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

ArchiveStore::Stored StoreRecording(ArchiveStore& store, const QByteArray& bytes, const QString& source,
                                    UnitTable& units) {
    HistoryDataSet set;
    DeviceParameters history;
    // The bytes are parsed only to get the summary, and the given bytes, not a rebuilt file, are
    // what ImportBytes receives.
    RecordFile::LoadBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), set,
                          history);
    return store.ImportBytes(bytes, source, ArchiveMarks::SummaryOf(set, units));
}

bool SaveShot(QWidget* widget, const QString& path) {
    // The pixmap is saved in the format QPixmap picks from the file suffix.
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData());
    return ok;
}

bool PrepareShots(const char* edition, const char* skinParent) {
    // The C numeric locale keeps a '.' decimal point in formatted and parsed numbers.
    std::setlocale(LC_NUMERIC, "C");
    const bool english = QString::fromLatin1(edition) == QLatin1String("en");
    SetEdition(english ? Edition::English : Edition::Chinese);
    InstallFontSubstitutions();
    LoadPopupFrameSkin(QString::fromLocal8Bit(skinParent) + QLatin1Char('/'), QStringLiteral("SkinConfig"),
                       QStringLiteral("public_config.ini"));
    return english;
}
