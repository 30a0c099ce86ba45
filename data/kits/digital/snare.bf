[General]
Version=Boomforge v1.0
Comment=Snare: 190 and 330 Hz bodies, bright 6 and 9 kHz bands
Tuning=0.00
Stretch=100.0
Filter=0
HighPass=0
FilterEnv=0,100 442000,100 442000,0 
[Tone]
On=1
Level=100
F1=190
F2=175
Droop=20
Phase=0
Envelope=0,100 800,60 3500,20 7000,0 
[Noise]
On=1
Level=55
Slope=0
Envelope=0,100 800,55 5000,20 11000,0 
[Overtones]
On=1
Level=80
F1=330
Wave1=0
Track1=0
F2=345
Wave2=0
Track2=0
Filter=0
Method=0
Param=50
Envelope1=0,100 600,50 3000,15 6000,0 
Envelope2=0,100 600,50 3000,15 6000,0 
[NoiseBand]
On=1
Level=95
F=6000
dF=90
Envelope=0,100 800,55 5000,20 11000,0 
[NoiseBand2]
On=1
Level=85
F=9000
dF=70
Envelope=0,100 800,50 4500,15 10000,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
