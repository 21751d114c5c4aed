# The string table: <id> <text>.
[strings]
20129 " while "
