#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

// One line of the cart panel: name, "-" quantity "+", line total and the remove mark.
// It keeps its own copy of the quantity and enforces the stock limit on "+"; the screen
// keeps the cart itself and removes the line.
class CartItemWidget : public QWidget
{
    Q_OBJECT

public:
    CartItemWidget(qint64 item_id, const QString &name, double price, int qty,
                   std::optional<double> max_qty = std::nullopt, QWidget *parent = nullptr);

    // The looks of every line, bound to object names. The cart list gives it to its lines
    // once through host_lines(); a line built outside such a list carries it itself.
    static QString style_sheet();
    static void host_lines(QWidget *host);

    qint64 item_id;
    double price;
    int qty;
    std::optional<double> max_qty;

    void increase_qty();
    void decrease_qty();
    // Rewrites the quantity label and the line total; emits nothing.
    void update_display();

    QPushButton *minus_button() const { return minus_btn_; }
    QPushButton *plus_button() const { return plus_btn_; }
    QPushButton *remove_button() const { return remove_btn_; }
    QLabel *qty_label() const { return qty_lbl_; }
    QLabel *total_label() const { return total_lbl_; }

Q_SIGNALS:
    void qty_changed(qint64 item_id, int qty);
    void item_removed(qint64 item_id);

private:
    void redraw_after_change();

    QPushButton *minus_btn_ = nullptr;
    QPushButton *plus_btn_ = nullptr;
    QPushButton *remove_btn_ = nullptr;
    QLabel *qty_lbl_ = nullptr;
    QLabel *total_lbl_ = nullptr;
};
