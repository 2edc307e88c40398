#pragma once

// The program's fonts: "Segoe UI" at 10 points as the default, drawn with a stand-in
// humanist sans that has the rupee sign where "Segoe UI" is not installed. Call once,
// after the application object exists.
void apply_program_fonts();
