#pragma once
// The first / previous / next / last (and refresh) bar of a record window, and where a move
// lands in the window's ordered list of records. Every window that steps through records
// moves the same way: it stops at both ends, and a record no longer in the list (deleted by
// another station) counts as the first.

#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <optional>

class QToolButton;

namespace tavernix::ui {

class RecordNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Refresh };
    // One button per hint, in the order of `Button`; the buttons without a hint are hidden.
    explicit RecordNavigator(const QStringList& hints, QWidget* parent = nullptr);
    QToolButton* button(Button b) const;

    // The position a button leads to from `current` in a list of `count` records (count > 0).
    // Refresh, or any other value, stays where it is.
    static std::size_t target(int button, std::size_t current, std::size_t count);

    // The index of the record a button leads to in `records`, starting from the one for which
    // `isCurrent` holds; nothing when the list is empty.
    template <class Records, class IsCurrent>
    static std::optional<std::size_t> step(const Records& records, int button, IsCurrent isCurrent) {
        if (records.empty()) return std::nullopt;
        std::size_t current = 0;
        for (std::size_t i = 0; i < records.size(); ++i)
            if (isCurrent(records[i])) current = i;
        return target(button, current, records.size());
    }

signals:
    void moved(int button);

private:
    QToolButton* buttons_[5] = {};
};

} // namespace tavernix::ui
