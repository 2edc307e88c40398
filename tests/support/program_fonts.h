#pragma once

// The program's fonts as start-up sets them: "Segoe UI" at 10 points by default, drawn
// with its stand-in where it is not installed. Call from initTestCase.
void use_program_fonts();
