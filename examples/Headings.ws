Contents format of the examples: one section per heading level.
1 Level
.CP3
.CT
1. XXX

2 Level
.CT
  1.1 XXX
3 Level
.CT
I) XXX
4 Level
.CT
A. XXX
5 Level
.CT
a) XXX
6 Level
.CT
aa. XXX
7 Level
.CT
à. XXX
