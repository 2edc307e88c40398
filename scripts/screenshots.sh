#!/usr/bin/env bash
# Regenerates docs/screenshots/: the splash window and the main window at 1366x768 and
# 1920x1080, rendered on Qt's offscreen platform from a fresh temporary data directory,
# and the screens rendered by their widget tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
mkdir -p "$root/docs/screenshots"
for size in 1366x768 1920x1080; do
  "$root/build/tools/tavolix-screenshots" "$root/docs/screenshots" "${size%x*}" "${size#*x}" >/dev/null
done
# The point-of-sale page with a cart, the payment dialog, the product cards, the order
# history and details, the administrator's password prompt, the kitchen display and the
# kitchen's own window, the menu
# page and its forms, the inventory and customers pages, the sales report and the settings
# page, and the receipt and kitchen ticket as a thermal printer gets them: their tests
# render them when asked to.
for test in test_pos_screen test_payment_dialog test_product_card test_orders_screen test_order_details_actions \
  test_kitchen_screen test_kitchen_window test_menu_screen test_inventory_screen test_customers_screen test_reports test_settings_screen \
  test_print_jobs; do
  TAVOLIX_SCREENSHOT_DIR="$root/docs/screenshots" QT_QPA_PLATFORM=offscreen \
    TAVOLIX_DATA_DIR="$(mktemp -d)" "$root/build/tests/$test" >/dev/null
done
ls "$root"/docs/screenshots/*.png
