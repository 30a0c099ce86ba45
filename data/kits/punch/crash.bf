[General]
Version=Boomforge v1.0
Comment=Crash: 6 and 11 kHz bands and ring-modulated waves
Tuning=0.00
Stretch=100.0
Filter=1
HighPass=1
FilterEnv=0,40 442000,40 442000,0 
[Tone]
On=0
Level=128
F1=200
F2=120
Droop=0
Phase=0
Envelope=0,100 3500,20 8750,0 
[Noise]
On=1
Level=70
Slope=60
Envelope=0,100 4000,40 30000,10 80000,0 
[Overtones]
On=1
Level=65
F1=440
Wave1=3
Track1=0
F2=1212
Wave2=4
Track2=0
Filter=0
Method=2
Param=100
Envelope1=0,100 5000,40 35000,10 85000,0 
Envelope2=0,100 85000,100 86000,0 
[NoiseBand]
On=1
Level=90
F=6000
dF=85
Envelope=0,100 6000,45 40000,12 85000,0 
[NoiseBand2]
On=1
Level=90
F=11000
dF=70
Envelope=0,100 5000,40 35000,10 80000,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
