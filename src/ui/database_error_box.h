#pragma once

class DatabaseError;
class QWidget;

// Reports a failed read or write of the store: the critical box "Database Error" with
// the store's own message, modal, parented to `parent`.
void show_database_error(QWidget *parent, const DatabaseError &error);
