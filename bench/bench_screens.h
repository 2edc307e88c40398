#pragma once

// `tavolix-bench --rss DATA_DIR` opens the main window on that store, shows every page
// once and prints its resident memory in MB (the screens benchmark runs it as a program
// of its own).
inline constexpr const char *kRssOption = "--rss";
int print_rss_after_every_page(const char *data_dir);
