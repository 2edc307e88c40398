#!/usr/bin/python3
"""Walks a running Tavolix through the accessibility bus (AT-SPI), as an operator with a
screen reader would meet it: every sidebar page by its Alt shortcut, then the dialogs that
open without changing anything (each one cancelled). Writes the accessible tree of every
step and lists each control whose name is empty or is not the text the program shows.

Run by scripts/a11y-audit.sh, which provides the virtual display, the private session bus
and the program; it runs on Debian's python3 with python3-pyatspi and xdotool.
"""

import argparse
import os
import sqlite3
import subprocess
import sys
import threading
import time

import pyatspi

# The texts the program shows on its buttons, page by page; names taken from the store
# (categories, products) are added from the data directory. A button whose accessible name
# is none of them does not read as it looks.
COMMON_BUTTONS = {
    "POS (Alt+P)", "Orders (Alt+O)", "Kitchen Display (Alt+K)", "Menu Items (Alt+M)",
    "Inventory (Alt+I)", "Reports (Alt+R)", "Customers (Alt+C)", "Settings (Alt+S)", "Exit App",
}
PAGE_BUTTONS = {
    "pos": {"All Items", "Clear", "+", "Dine In", "Take Away", "Delivery", "Cash", "UPI", "Card",
            "Print Bill & Checkout", "-", "\U0001F5D1", "Open Shift"},
    "orders": {"Refresh", "View"},
    "kitchen": {"Recall", "Refresh", "Start Preparing", "Mark Ready"},
    "menu": {"Import CSV", "Export CSV", "+ Add Product", "+ Add Category", "Edit", "Delete"},
    "inventory": {"Save Changes", "Save Changes *"},
    "reports": {"Generate Report", "Download CSV", "Open Shift", "X Report", "Close Shift", "Shifts"},
    "customers": {"+ Add Customer", "Edit", "Delete"},
    "settings": {"Save Settings", "Print Test Page", "Open the cash drawer on cash sales", "Tax invoice",
                 "Composition scheme"},
}
DIALOG_BUTTONS = {"Cancel", "Save", "Upload Image", "Confirm Payment", "Close", "OK", "Yes", "No",
                  "Active", "Cancel Order", "Reprint Receipt", "Reprint", "Print", "Save PDF", "Save CSV"}

# The kitchen's own window (tavolix --kitchen): its buttons, and those of its Recall
# dialog and its closing question.
KITCHEN_WINDOW = "Tavolix Kitchen"
KITCHEN_BUTTONS = {"Recall", "Refresh", "Exit", "Start Preparing", "Mark Ready"}

# Sidebar pages: key, shortcut, a label the page shows once it is the page on screen.
PAGES = [
    ("pos", "alt+p", "Current Order"),
    ("orders", "alt+o", "Order History"),
    ("kitchen", "alt+k", "Kitchen Display System"),
    ("menu", "alt+m", "Menu Management"),
    ("inventory", "alt+i", "Inventory Management"),
    ("reports", "alt+r", "Sales Report"),
    ("customers", "alt+c", "Customers"),
    ("settings", "alt+s", "System Settings"),
]

# Enough presses of Tab to pass every control of a page once (a page cycles back to the
# sidebar after its last control).
TABS_PER_PAGE = 45

BUTTON_ROLES = {"push button", "toggle button", "check box", "radio button"}
FIELD_ROLES = {"text", "password text", "entry", "combo box", "spin button", "date editor"}
WINDOW_ROLES = {"dialog", "alert", "file chooser"}


class Audit:
    def __init__(self, out_dir, data_dir):
        self.out_dir = out_dir
        self.findings = []
        self.notes = []  # empty table cells: an empty value, or a widget the table does not expose
        self.data_texts = store_texts(data_dir)
        self.app = None

    # ---- the application and its windows ------------------------------------------------

    def wait_for(self, what, probe, timeout=20.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                found = probe()
            except Exception:  # the tree changes under the walk; try again
                found = None
            if found:
                return found
            time.sleep(0.1)
        raise SystemExit(f"a11y-audit: gave up waiting for {what}")

    def find_app(self):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and (app.name or "").lower() == "tavolix":
                return app
        return None

    def windows(self):
        return [w for w in self.app if w is not None and showing(w)]

    def main_window(self):
        for w in self.windows():
            if w.getRoleName() == "frame" and w.name == "Tavolix":
                return w
        return None

    def modals(self):
        """The dialogs and boxes on screen, the newest last."""
        return [w for w in self.windows() if w.getRoleName() in WINDOW_ROLES]

    def newest_modal(self, beyond):
        """The newest window once more than `beyond` are open."""
        found = self.modals()
        return found[-1] if len(found) > beyond else None

    # ---- acting as the operator --------------------------------------------------------

    def key(self, keys):
        # Without a window manager nothing gives the window the keyboard: the shortcuts
        # work in the active window only, so it is focused first, as a click on its title
        # bar would.
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tavolix$"],
                               check=True, capture_output=True, text=True).stdout.split()
        xdotool("windowfocus", "--sync", found[0])
        xdotool("key", "--clearmodifiers", keys)

    def click(self, node):
        x, y = centre(node)
        xdotool("mousemove", str(x), str(y))
        xdotool("click", "1")

    def find(self, root, role, name):
        for node in descendants(root):
            if node.getRoleName() in role and node.name == name and showing(node):
                return node
        return None

    def press(self, root, name, roles=("push button",), step=""):
        button = self.wait_for(f"a button named {name!r} ({step})", lambda: self.find(root, roles, name), 5)
        self.click(button)

    # ---- checking -------------------------------------------------------------------------

    def note(self, step, node, problem):
        self.findings.append(f"[{step}] {node.getRoleName()} {node.name!r}: {problem}")

    def check(self, step, root, buttons, title=None, prune=None):
        dump_path = os.path.join(self.out_dir, f"{step}.txt")
        with open(dump_path, "w", encoding="utf-8") as dump:
            for depth, node in walk(root, prune=prune):
                labels = label_names(node)
                dump.write("  " * depth + f"{node.getRoleName()} | {node.name!r}"
                           + (f" | description {node.description!r}" if node.description else "")
                           + (f" | labelled by {labels!r}" if labels else "") + "\n")
        if title is not None and root.name != title:
            self.note(step, root, f"window name differs from its title {title!r}")
        for _, node in walk(root, prune=prune):
            if node.getRoleName() in WINDOW_ROLES and node is not root and not node.name:
                self.note(step, node, "window without a name")
            self.check_node(step, node, buttons)

    def check_node(self, step, node, buttons):
        role = node.getRoleName()
        if role in BUTTON_ROLES:
            if not node.name:
                self.note(step, node, "control without a name")
            elif node.name not in COMMON_BUTTONS | buttons | self.data_texts:
                self.note(step, node, "name is not the text the control shows")
        elif role in FIELD_ROLES:
            self.check_field(step, node)
        elif role == "table":
            self.check_table(step, node)

    def check_table(self, step, node):
        """Widgets placed in cells (buttons, pictures, fields) are not children of the
        cells in Qt's table interface: a cell that shows one reads as empty, like a cell
        without a value. Both are noted, column by column."""
        table = node.queryTable()
        empty = {}
        for row in range(table.nRows):
            for column in range(table.nColumns):
                cell = table.getAccessibleAt(row, column)
                if cell is not None and not cell.name:
                    empty[column] = empty.get(column, 0) + 1
        for column, count in sorted(empty.items()):
            header = table.getColumnHeader(column)
            heading = header.name if header is not None else str(column)
            self.notes.append(f"[{step}] table column {heading!r}: {count} of {table.nRows} cells read as empty")

    def check_field(self, step, node, in_table_row=False):
        labels = label_names(node)
        role = node.getRoleName()
        if role == "combo box" and in_table_row:
            # Read by its entry alone: its own name does not reach a Linux screen reader.
            if not node.description:
                self.note(step, node, "combo box in a table row that neither a label nor a description explains")
            return
        if role == "combo box":
            # Qt names a combo box on Linux by its current entry; the label reaches the
            # screen reader through the labelled-by relation alone.
            if not labels:
                self.note(step, node, "combo box without a label relation")
            return
        if not node.name:
            self.note(step, node, "field without a name" + (f" (labelled by {labels!r})" if labels else ""))
            return
        if in_table_row:
            return  # named after its column and row; no label sits beside it
        if not labels and node.parent is not None and node.parent.getRoleName() == "combo box":
            # The entry of an editable combo box: the label is tied to the combo box, and
            # the entry reads by the same words.
            labels = label_names(node.parent)
            labels = [text for text in labels if strip_label(text) == node.name] or labels
        said = {strip_label(text) for text in labels} | {node.description}
        if node.name not in said and not labels:
            self.note(step, node, "field named without a visible label or placeholder")
        elif node.name not in said:
            self.note(step, node, f"field name differs from its label {labels!r}")

    # ---- the walk ---------------------------------------------------------------------------

    def run(self):
        self.app = self.wait_for("the program on the accessibility bus", self.find_app, 30)
        window = self.wait_for("the main window", self.main_window, 30)
        # The sidebar and the header; the pages are checked one by one below.
        self.check("00-main-window", window, set(), title="Tavolix", prune="layered pane")
        for index, (key, shortcut, heading) in enumerate(PAGES, start=1):
            self.key(shortcut)
            page = self.wait_for(f"the {key} page", lambda: self.page_showing(heading), 10)
            time.sleep(0.3)  # the page fills its rows in its show event
            self.check(f"{index:02d}-page-{key}", self.page_showing(heading), PAGE_BUTTONS[key])
        self.dialogs()
        self.focus_tour()

    def run_kitchen(self):
        """The kitchen's own window: its tree, the Recall dialog and the closing question,
        each answered so that nothing changes."""
        def kitchen_frame():
            # The main window's run may still be listed on the bus: the program whose
            # frame is the kitchen window is the one.
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and (app.name or "").lower() == "tavolix":
                    for w in app:
                        if w is not None and showing(w) and w.getRoleName() == "frame" and w.name == KITCHEN_WINDOW:
                            self.app = app
                            return w
            return None

        window = self.wait_for("the kitchen window", kitchen_frame, 30)
        time.sleep(0.5)  # the cards are built in the show event
        self.check("k0-kitchen-window", window, KITCHEN_BUTTONS, title=KITCHEN_WINDOW)
        for step, button, title, answer in (("k1-recall", "Recall", "Recall", "Cancel"),
                                            ("k2-confirm-exit", "Exit", "Confirm Exit", "No")):
            self.press(window, button, step=step)
            dialog = self.wait_for(f"the {title!r} window", lambda: self.newest_modal(0), 10)
            self.check(step, dialog, DIALOG_BUTTONS | {answer}, title=title)
            self.press(dialog, answer, step=step)
            self.wait_for(f"the {title!r} window to close", lambda: not self.modals(), 10)

    def focus_tour(self):
        """Walks every page with Tab, as a keyboard user does, and checks each control that
        takes the focus: also those placed in table cells, which the tree does not hold."""
        from gi.repository import GLib

        focused = []
        page = {"key": None}

        def on_focus(event):
            if event.detail1 == 1 and event.source is not None:
                focused.append((page["key"], event.source))

        def drive():  # xdotool only: the accessibility calls stay on the main loop's thread
            try:
                for key, shortcut, _ in PAGES:
                    page["key"] = key
                    self.key(shortcut)
                    time.sleep(0.5)
                    for _ in range(TABS_PER_PAGE):
                        xdotool("key", "Tab")
                    time.sleep(0.3)
            finally:
                GLib.idle_add(pyatspi.Registry.stop)

        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
        threading.Thread(target=drive, daemon=True).start()
        pyatspi.Registry.start()
        pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")

        reported = set()
        with open(os.path.join(self.out_dir, "60-focus-tour.txt"), "w", encoding="utf-8") as dump:
            for key, node in focused:
                try:
                    role, name, description = node.getRoleName(), node.name, node.description
                    in_row = node.parent is not None and node.parent.getRoleName() not in ("table cell",) and \
                        self.in_table_row(node)
                except Exception:
                    continue  # gone meanwhile: a reloaded row
                line = f"{key} | {role} | {name!r}" + (f" | description {description!r}" if description else "")
                if line in reported:
                    continue
                reported.add(line)
                dump.write(line + "\n")
                step = f"60-focus-{key}"
                if role in FIELD_ROLES:
                    self.check_field(step, node, in_table_row=in_row)
                elif role in BUTTON_ROLES:
                    # Any page's texts: a focus event may arrive after the next page's shortcut.
                    self.check_node(step, node, set().union(*PAGE_BUTTONS.values()))

    @staticmethod
    def in_table_row(node):
        """Whether a control sits in a table's cell: a widget in the table's viewport,
        whose parent in the accessibility tree is the table itself or nothing."""
        parent = node.parent
        while parent is not None:
            if parent.getRoleName() == "table":
                return True
            if parent.getRoleName() in ("frame", "dialog", "layered pane"):
                return False
            parent = parent.parent
        return False

    def page_showing(self, heading):
        """The stack's page that shows the label `heading`."""
        window = self.main_window()
        label = self.find(window, ("label",), heading)
        if label is None:
            return None
        page = label.parent
        while page is not None and page.parent is not None and page.parent.getRoleName() != "layered pane":
            page = page.parent
        return page

    def dialog_step(self, step, open_it, title, close_with="Cancel", buttons=frozenset(), refusal=None,
                    controls=True, optional=False, inside=None):
        """Opens a window and checks it. `refusal`, when given, is the title of the box
        that may come instead (closed with OK): a delete the store refuses, say. Without
        `controls` only the title is checked (Qt's own file chooser). An `optional` window
        that does not come within 3 s is passed over (a feature the build lacks). `inside`
        is run with the window before it is closed (to open one from it)."""
        before = len(self.modals())
        open_it()
        if optional:
            end = time.monotonic() + 3
            while self.newest_modal(before) is None and time.monotonic() < end:
                time.sleep(0.1)
            if self.newest_modal(before) is None:
                print(f"a11y-audit: {step}: no window {title!r} came; passed over")
                return
        box = self.wait_for(f"the window {title!r}", lambda: self.newest_modal(before), 10)
        time.sleep(0.2)
        if refusal is not None and box.name == refusal:
            title, close_with = refusal, "OK"
        if controls:
            self.check(step, box, DIALOG_BUTTONS | set(buttons), title=title)
        else:
            with open(os.path.join(self.out_dir, f"{step}.txt"), "w", encoding="utf-8") as dump:
                dump.write(f"{box.getRoleName()} | {box.name!r}\n")
            if box.name != title:
                self.note(step, box, f"window name differs from its title {title!r}")
        if inside is not None:
            inside(box)
        self.press(box, close_with, step=step)
        self.wait_for(f"{title!r} to close", lambda: len(self.modals()) == before, 10)

    def dialogs(self):
        window = self.main_window
        # Point of sale: the empty-cart refusal, the customer quick add, then the payment
        # dialog for one dish. The payment dialog is cancelled, so no sale is stored and no
        # receipt is written or opened.
        self.key("alt+p")
        self.wait_for("the point-of-sale page", lambda: self.page_showing("Current Order"), 10)
        self.dialog_step("20-empty-cart", lambda: self.press(window(), "Print Bill & Checkout"), "Empty Cart",
                         close_with="OK")
        self.dialog_step("21-customer-dialog", lambda: self.press(window(), "+"), "Add Customer")
        card = self.wait_for("a product card", lambda: self.first_card(window()), 10)
        self.click(card)
        dish = card.name
        self.wait_for("a cart line", lambda: self.find(self.find(window(), ("filler",), "Cart"), ("filler",), dish), 10)
        self.dialog_step("22-payment-dialog", lambda: self.press(window(), "Print Bill & Checkout"),
                         "Payment & Checkout")
        self.check("23-page-pos-with-line", self.page_showing("Current Order"), PAGE_BUTTONS["pos"])
        self.press(window(), "Clear")

        # Menu page: both forms, cancelled, and a delete asked and answered No.
        self.key("alt+m")
        self.wait_for("the menu page", lambda: self.page_showing("Menu Management"), 10)
        self.dialog_step("30-product-dialog", lambda: self.press(window(), "+ Add Product"), "Add Product")
        # The row buttons are reached with the mouse: the accessible tree does not hold them.
        self.dialog_step("31-edit-product-dialog", lambda: self.click_in_last_cell(window(), 0.3), "Edit Product")
        self.dialog_step("32-confirm-delete", lambda: self.click_in_last_cell(window(), 0.7), "Confirm Delete",
                         close_with="No", refusal="Error")
        # The product file choosers, cancelled: nothing is written or read.
        self.dialog_step("34-export-products", lambda: self.press(window(), "Export CSV"), "Export Products",
                         controls=False, optional=True)
        self.dialog_step("35-import-products", lambda: self.press(window(), "Import CSV"), "Import Products",
                         controls=False, optional=True)
        self.press(window(), "Categories", roles=("page tab",))
        self.dialog_step("33-category-dialog", lambda: self.press(window(), "+ Add Category"), "Add Category")

        # Customers page, once it offers its add button.
        self.key("alt+c")
        self.wait_for("the customers page", lambda: self.page_showing("Customers"), 10)
        if self.find(window(), ("push button",), "+ Add Customer"):
            self.dialog_step("40-customer-dialog", lambda: self.press(window(), "+ Add Customer"), "Add Customer")

        # Reports page: a report over the preset period, and the file chooser of its
        # download when it has rows, cancelled.
        self.key("alt+r")
        self.wait_for("the reports page", lambda: self.page_showing("Sales Report"), 10)
        self.press(window(), "Generate Report")
        time.sleep(0.5)
        self.check("45-page-reports-generated", self.page_showing("Sales Report"), PAGE_BUTTONS["reports"])
        download = self.find(window(), ("push button",), "Download CSV")
        if download is not None and download.getState().contains(pyatspi.STATE_SENSITIVE):
            self.dialog_step("46-save-report", lambda: self.click(download), "Save Report", controls=False)
        # The shift steps that change nothing: "Open Shift" cancelled (no shift is open in
        # the generated trade) and the closed shifts' list, closed.
        open_shift = self.find(window(), ("push button",), "Open Shift")
        if open_shift is not None and open_shift.getState().contains(pyatspi.STATE_SENSITIVE):
            self.dialog_step("47-open-shift", lambda: self.click(open_shift), "Open Shift")
        self.dialog_step("48-shifts", lambda: self.press(window(), "Shifts"), "Shifts", close_with="Close")

        # Kitchen page: its Recall dialog, cancelled.
        self.key("alt+k")
        self.wait_for("the kitchen page", lambda: self.page_showing("Kitchen Display System"), 10)
        self.dialog_step("49-kitchen-recall", lambda: self.press(window(), "Recall"), "Recall")

        # Orders page: the details of the newest order, when there is one.
        self.key("alt+o")
        self.wait_for("the orders page", lambda: self.page_showing("Order History"), 10)
        time.sleep(0.3)
        # From the sheet, the password prompt of "Cancel Order", cancelled: the order stays.
        def prompt(sheet):
            if self.find(sheet, ("push button",), "Cancel Order"):
                self.dialog_step("51-password-prompt", lambda: self.press(sheet, "Cancel Order"),
                                 "Administrator Password")
        self.dialog_step("50-order-details", lambda: self.click_in_last_cell(window(), 0.5), "Order Details",
                         close_with="Close", inside=prompt)

    def click_in_last_cell(self, window, across):
        """Clicks the first row's last cell (the action column) at `across` of its width."""
        table = self.wait_for("a table with rows", lambda: self.first_table_with_rows(window), 10)
        cell = table.queryTable().getAccessibleAt(0, table.queryTable().nColumns - 1)
        box = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        xdotool("mousemove", str(box.x + int(box.width * across)), str(box.y + box.height // 2))
        xdotool("click", "1")

    def first_table_with_rows(self, window):
        for node in descendants(window):
            if node.getRoleName() == "table" and node.queryTable().nRows > 0:
                return node
        return None

    def first_card(self, window):
        grid = self.find(window, ("filler",), "Products")
        if grid is None:
            return None
        for node in descendants(grid):
            if node.getRoleName() == "filler" and node.name and showing(node) and node.description:
                return node
        return None


# ---- helpers -------------------------------------------------------------------------------


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)
    time.sleep(0.15)


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def centre(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


def descendants(root):
    for _, node in walk(root):
        yield node


def walk(root, depth=0, prune=None):
    """The nodes on screen under `root`, root first, with their depth; the subtrees of
    nodes whose role is `prune` are left out."""
    if root is None or not showing(root):
        return
    yield depth, root
    if root.getRoleName() == prune and depth > 0:
        return
    for child in root:
        yield from walk(child, depth + 1, prune)


def label_names(node):
    names = []
    try:
        for relation in node.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                for i in range(relation.getNTargets()):
                    names.append(relation.getTarget(i).name)
    except Exception:
        pass
    return names


def strip_label(text):
    """A label as it reads: without its mnemonic marks and its closing colon."""
    text = text.replace("&&", "\0").replace("&", "").replace("\0", "&").strip()
    return text[:-1].rstrip() if text.endswith(":") else text


def store_texts(data_dir):
    """Button texts that come from the store: category names, and the stored names that
    become buttons elsewhere."""
    path = os.path.join(data_dir, "database", "pos.db")
    texts = set()
    with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as db:
        for (name,) in db.execute("SELECT name FROM categories"):
            if name:
                texts.add(name)
    return texts


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", required=True, help="directory for the tree dumps")
    parser.add_argument("--data-dir", required=True, help="the program's data directory")
    parser.add_argument("--kitchen", action="store_true", help="audit the kitchen's own window (tavolix --kitchen)")
    args = parser.parse_args()

    audit = Audit(args.out, args.data_dir)
    audit.run_kitchen() if args.kitchen else audit.run()
    report = os.path.join(args.out, "kitchen-findings.txt" if args.kitchen else "findings.txt")
    with open(report, "w", encoding="utf-8") as out:
        out.writelines(line + "\n" for line in audit.findings)
        out.writelines("note: " + line + "\n" for line in audit.notes)
    if audit.notes:
        print("a11y-audit: table cells that read as empty (an empty value, or a widget placed in the cell,"
              " which Qt's table interface does not expose; not counted as findings):")
        for line in audit.notes:
            print("  " + line)
    if audit.findings:
        print(f"a11y-audit: {len(audit.findings)} finding(s):")
        for line in audit.findings:
            print("  " + line)
        return 1
    print("a11y-audit: every control, field and window reads as it looks.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
