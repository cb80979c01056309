#pragma once
// The ledger page of an export window on the host's own controls: the year
// box, the batch field with its picture button and batch list, the hidden
// list of the batches picked, the untick button, the ledger list and the
// window's count line.  Both export windows (the achievement export's
// ledger dcqkk and the award export's dcqkk_dfjlxx) run their second page
// on it, each with its ledger's views.
//
//   page entered        enter(): the ledger's years; the greatest year and
//                       that year's greatest batch as a number, listed and
//                       ticked; an empty ledger offers only "所有"
//   picture button      pick(): opens or closes the batch list; lists the
//                       picked batches (none picked: the year's greatest
//                       batch) from the layout, all ticked; enables untick
//   year chosen         yearChanged(): the year's batches in the batch list;
//                       the picked batches of that year, ticks as stored
//   untick button       untick()
// The constructor connects the picture button, the year box and the untick
// button to pick(), yearChanged() and untick().
// Years and batches reach the database as bound values only.

#include "runtime/dwdef.h"
#include "runtime/datastore.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace rt {
class DataWindow;
class HourglassGuard;
class PictureButton;
}

namespace vemb {

struct LedgerViews {
    QString table;                          // the ledger table
    const rt::DataWindowDef *all = nullptr;         // every ledger row
    const rt::DataWindowDef *yearBatch = nullptr;   // one batch of a year (year, batch)
    const rt::DataWindowDef *layout = nullptr;      // re-created for the picked batches
    std::function<QString(int batches)> query;      // the layout's query for n batches
    std::vector<rt::SortKey> sort;
};

class LedgerPage : public QObject {
    Q_OBJECT
public:
    LedgerPage(LedgerViews views, QComboBox *yearBox, QLineEdit *batchField, rt::PictureButton *pictureButton,
               QListWidget *batchList, QListWidget *picked, QRadioButton *untickButton, rt::DataWindow *list,
               QLineEdit *countLine, QObject *parent = nullptr);

    void enter();
    void pick();
    void yearChanged();
    void untick();
    // The batch list is showing.
    bool pickerOpen() const;

private:
    bool retrieve(const QVariantList &args, rt::HourglassGuard &hourglass);
    bool refill(const QString &year, const QStringList &batches, rt::HourglassGuard &hourglass);
    QStringList chosenBatches() const;
    void setPicture(bool open);
    void setCount();

    LedgerViews m_views;
    QComboBox *m_year;
    QLineEdit *m_batch;
    rt::PictureButton *m_button;
    QListWidget *m_list;
    QListWidget *m_picked;
    QRadioButton *m_untick;
    rt::DataWindow *m_dw;
    QLineEdit *m_count;
};

} // namespace vemb
